#include "app/browser.h"
#include "app/options.h"
#include "app/state.h"
#include "engine/journal.h"
#include "screen/display.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    // Line-buffered even into a pipe or a log, so the progress lines arrive in order.
    setvbuf(stdout, nullptr, _IOLBF, 0);
    if (!ApplyOptions(argc, argv))
        return 1;
    if (!InitGraphics()) {
        puts("error: init failed");
        return 1;
    }
    // What copies cut off by a power cut or a kill left goes first. The
    // state file lives beside the journal.
    std::string folder = PickJournalFolder(HomeDir, getenv("HOME"));
    SetJournalFolder(folder);
    SetStateFolder(folder);
    CleanUpJournal();
    SavedState saved;
    bool found = ReadState(folder, saved);
    SaveState(RunBrowser(found ? &saved : nullptr));
    Shutdown();
    return 0;
}

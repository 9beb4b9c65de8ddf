#include "app/browser.h"
#include "app/options.h"
#include "screen/display.h"

#include <cstdio>

int main(int argc, char** argv) {
    // Line-buffered even into a pipe or a log, so the progress lines arrive in order.
    setvbuf(stdout, nullptr, _IOLBF, 0);
    if (!ApplyOptions(argc, argv))
        return 1;
    if (!InitGraphics()) {
        puts("error: init failed");
        return 1;
    }
    RunBrowser();
    Shutdown();
    return 0;
}

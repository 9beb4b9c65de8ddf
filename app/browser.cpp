#include "app/browser.h"

#include "app/display.h"
#include "app/launch.h"
#include "dialogs/info.h"
#include "fileops/commands.h"
#include "input/buttons.h"
#include "input/key_source.h"
#include "keyboard/name_commands.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>

bool RedrawPending = false;

const char* const HelpText =
    "A: chdir  B: up     X: move   Y: copy   L: info   R: disk   START:        ";
const char* const SelectHelpText =
    "A: exec   B: delete X: rename Y: mkdir  L:        R:        START: quit   ";

namespace {

constexpr int PaneX[2] = {2, 163};
constexpr int RowWidth = 155;

// getcwd into a pane path; a path of PathMax characters or more is fatal.
std::string CurrentDirectory() {
    char cwd[PathMax];
    if (!getcwd(cwd, sizeof cwd)) {
        puts("error: pathname too long");
        exit(1);
    }
    return cwd;
}

// A pane's directory can vanish under it: another command removed or renamed
// it, or moved a directory above it. The pane then falls back to the nearest
// directory above it that is still there, so that neither a listing nor a
// relative change of directory acts on whatever happens to be current.
// Returns true when the pane's own directory is still there.
bool KeepPaneInADirectory(Pane& pane) {
    struct stat st;
    bool kept = true;
    while (stat(pane.path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        kept = false;
        size_t slash = pane.path.find_last_of('/');
        if (slash == std::string::npos || pane.path == "/")
            break;
        pane.path.erase(slash == 0 ? 1 : slash);
    }
    return kept;
}

void ListPane(Pane& pane) {
    KeepPaneInADirectory(pane);
    int count = CountEntries(pane.path);
    ListDirectory(pane.path, pane.entries);
    // The directory may change between the two passes; show only what was listed.
    pane.entryCount = std::min(count, static_cast<int>(pane.entries.size()));
}

void ChangeDirectory(Pane& pane, const char* where) {
    if (KeepPaneInADirectory(pane)) {
        (void)!chdir(pane.path.c_str());
        (void)!chdir(where);
    } else {
        (void)!chdir(pane.path.c_str()); // already up, at what is left of it
    }
    pane.path = CurrentDirectory();
    printf("chdir: %s\n", pane.path.c_str());
    RefreshPane(pane);
}

void DrawPane(const Pane& pane, int x, bool focused) {
    BlitText(RenderShaded(MainFont, pane.path.c_str(), Blue, focused ? White : Grey), x, 3);
    int rows = std::min(pane.entryCount - 1, VisibleRows);
    for (int k = 0; k <= rows; k++) {
        SDL_Color background;
        if (k == pane.cursorRow)
            background = focused ? Red : Blue;
        else
            background = focused ? White : Grey;
        const std::string& name = pane.entries[pane.topIndex + k];
        BlitText(RenderShaded(MainFont, name.c_str(), Black, background), x,
                 3 + (k + 1) * (LineHeight + 1), RowWidth, LineHeight);
    }
}

// The fired flags of the frame's own poll.
using FrameButtons = std::array<int32_t, ButtonCount>;

// The command branches, tested in the order of the help bar's two sets; each
// runs to its end before the next test. They act on the frame's own poll: a
// popup of an earlier command polls the buttons again, and what it saw must
// not start a later command.
void RunCommands(Browser& browser, const FrameButtons& fired) {
    bool select = fired[Select];
    if (fired[A] && !select)
        EnterSelected(FocusedPane(browser));
    if (fired[A] && select)
        LaunchSelected(FocusedPane(browser));
    if (fired[B] && !select)
        GoToParent(FocusedPane(browser));
    if (fired[B] && select)
        DeleteCommand(browser);
    if (fired[Y] && !select)
        CopyCommand(browser);
    if (fired[Y] && select)
        MakeDirectory(FocusedPane(browser));
    if (fired[X] && !select)
        MoveCommand(browser);
    if (fired[X] && select)
        RenameSelected(FocusedPane(browser));
    if (fired[L])
        FileInfoCommand(FocusedPane(browser));
    if (fired[R])
        DiskInfoCommand(FocusedPane(browser));
}

} // namespace

void RefreshPane(Pane& pane) {
    ListPane(pane);
    pane.cursorRow = 0;
    pane.topIndex = 0;
    RedrawPending = true;
}

const std::string* SelectedEntry(const Pane& pane) {
    if (pane.entryCount <= 0)
        return nullptr;
    return &pane.entries[pane.topIndex + pane.cursorRow];
}

void MoveDown(Pane& pane) {
    if (pane.cursorRow < VisibleRows) {
        if (pane.cursorRow < pane.entryCount - 1)
            pane.cursorRow++;
    } else if (pane.topIndex + VisibleRows + 1 < pane.entryCount) {
        pane.topIndex++;
    }
}

void MoveUp(Pane& pane) {
    if (pane.cursorRow > 0)
        pane.cursorRow--;
    else if (pane.topIndex > 0)
        pane.topIndex--;
}

void EnterSelected(Pane& pane) {
    const std::string* entry = SelectedEntry(pane);
    if (!entry || !IsDirectoryEntry(*entry))
        return;
    ChangeDirectory(pane, entry->c_str());
}

void GoToParent(Pane& pane) {
    ChangeDirectory(pane, "..");
}

void DrawPanes(const Browser& browser) {
    ClearScreen(Black);
    for (int i = 0; i < 2; i++)
        DrawPane(browser.panes[i], PaneX[i], browser.focusedPane == i);
}

void DrawHelpBar(HelpBar& bar, bool selectHeld) {
    if (!bar.texts[0]) {
        bar.texts[0] = RenderShaded(SmallFont, HelpText, Black, White);
        bar.texts[1] = RenderShaded(SmallFont, SelectHelpText, Black, White);
        for (const Surface& text : bar.texts)
            if (text)
                bar.width = std::max(bar.width, text->w);
    }
    // In a proportional font the two texts differ in width: clear the wider
    // one's place first, so no tail of the other is left standing.
    SDL_Rect place = {2, 230, static_cast<Uint16>(bar.width),
                      static_cast<Uint16>(TTF_FontHeight(SmallFont))};
    SDL_FillRect(Screen, &place, SDL_MapRGB(Screen->format, Black.r, Black.g, Black.b));
    BlitText(bar.texts[selectHeld], 2, 230);
    bar.shown = selectHeld;
}

void StartBrowser(Browser& browser) {
    Pane& left = browser.panes[0];
    left.path = CurrentDirectory();
    printf("path: %s\n", left.path.c_str());
    browser.panes[1].path = left.path;
    for (Pane& pane : browser.panes) {
        ListPane(pane);
        pane.cursorRow = 0;
        pane.topIndex = 0;
    }
    RedrawPending = true;
    browser.focusedPane = 0;
}

void ShowFrame(Browser& browser, bool changed) {
    changed = changed || RedrawPending;
    if (RedrawPending) {
        DrawPanes(browser);
        RedrawPending = false;
    }
    // The help bar follows Select as it is now, after whatever a command polled.
    bool select = ButtonState.fired[Select];
    if (changed || browser.helpBar.shown != select) {
        DrawHelpBar(browser.helpBar, select);
        SDL_Flip(Screen);
    }
}

FrameResult RunFrame(Browser& browser) {
    FrameDelay(10);
    SDL_Event event;
    if (SDL_PollEvent(&event) && event.type == SDL_QUIT)
        return FrameResult::Quit;
    PollButtons();
    FrameButtons fired;
    std::copy(ButtonState.fired, ButtonState.fired + ButtonCount, fired.begin());
    if (fired[Start] && fired[Select])
        return FrameResult::Quit;

    if (fired[Down]) {
        MoveDown(FocusedPane(browser));
        RedrawPending = true;
    }
    if (fired[Up]) {
        MoveUp(FocusedPane(browser));
        RedrawPending = true;
    }
    if (fired[Right] && browser.focusedPane == 0) {
        browser.focusedPane = 1;
        RedrawPending = true;
    }
    if (fired[Left] && browser.focusedPane == 1) {
        browser.focusedPane = 0;
        RedrawPending = true;
    }
    if (fired[L] || fired[R])
        RedrawPending = true;

    RunCommands(browser, fired);
    // A command may have drawn and put back a popup, or drawn a progress bar.
    ShowFrame(browser, fired[A] || fired[B] || fired[X] || fired[Y]);
    return FrameResult::Continue;
}

void RunBrowser() {
    Browser browser;
    StartBrowser(browser);
    // The first picture shows at once; the first frame then finds it unchanged.
    ShowFrame(browser, true);
    while (RunFrame(browser) == FrameResult::Continue) {
    }
}

#include "app/browser.h"

#include "app/display.h"
#include "app/launch.h"
#include "fileops/commands.h"
#include "input/buttons.h"
#include "input/key_source.h"

#include <unistd.h>

#include <algorithm>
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

void ListPane(Pane& pane) {
    int count = CountEntries(pane.path);
    ListDirectory(pane.path, pane.entries);
    // The directory may change between the two passes; show only what was listed.
    pane.entryCount = std::min(count, static_cast<int>(pane.entries.size()));
}

void ChangeDirectory(Pane& pane, const char* where) {
    (void)!chdir(pane.path.c_str());
    (void)!chdir(where);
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

// The command branches, tested in the order of the help bar's two sets; each
// runs to its end before the next test.
void RunCommands(Browser& browser) {
    // The flags of the frame's own poll: a popup polls the buttons again.
    int32_t fired[ButtonCount];
    std::copy(ButtonState.fired, ButtonState.fired + ButtonCount, fired);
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
    if (fired[X] && !select)
        MoveCommand(browser);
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

void DrawHelpBar(bool selectHeld) {
    // In a proportional font the two texts differ in width: clear the wider
    // one's place first, so no tail of the other is left standing.
    int width = std::max(TextWidth(SmallFont, HelpText), TextWidth(SmallFont, SelectHelpText));
    SDL_Rect place = {2, 230, static_cast<Uint16>(width),
                      static_cast<Uint16>(TTF_FontHeight(SmallFont))};
    SDL_FillRect(Screen, &place, SDL_MapRGB(Screen->format, Black.r, Black.g, Black.b));
    BlitText(RenderShaded(SmallFont, selectHeld ? SelectHelpText : HelpText, Black, White), 2, 230);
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

FrameResult RunFrame(Browser& browser) {
    FrameDelay(10);
    SDL_Event event;
    if (SDL_PollEvent(&event) && event.type == SDL_QUIT)
        return FrameResult::Quit;
    PollButtons();
    const int32_t* fired = ButtonState.fired;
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

    RunCommands(browser);

    if (RedrawPending) {
        DrawPanes(browser);
        RedrawPending = false;
    }
    DrawHelpBar(fired[Select]);
    SDL_Flip(Screen);
    return FrameResult::Continue;
}

void RunBrowser() {
    Browser browser;
    StartBrowser(browser);
    while (RunFrame(browser) == FrameResult::Continue) {
    }
}

#include "app/browser.h"

#include "app/jump.h"
#include "app/launch.h"
#include "app/menu.h"
#include "dialogs/help.h"
#include "dialogs/info.h"
#include "fileops/commands.h"
#include "input/buttons.h"
#include "input/key_source.h"
#include "keyboard/name_commands.h"
#include "screen/display.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

const char* const HelpText =
    "A: chdir  B: up     X: move   Y: copy   L: info   R: disk   START: mark   ";
const char* const SelectHelpText =
    "A: exec   B: delete X: rename Y: mkdir  L: pg up  R: pg dn  START: quit   ";

namespace {

constexpr int PaneX[2] = {2, 163};

// The fired flags of the frame's own poll.
using FrameButtons = std::array<int32_t, ButtonCount>;

// The focused pane keeps its selected entry, or where that was moved or
// deleted, the entry that followed it; the other pane places the first of
// the names copied or moved into it.
Placing PlacingOf(BatchOperation operation, const std::string& first) {
    Placing placing;
    if (operation != BatchOperation::Copy)
        placing.keep = Keep::Follower;
    if (operation != BatchOperation::Delete)
        placing.other = first;
    return placing;
}

// Y, X and Select+B on the focused pane's marked entries. The marks go once
// the batch has run, however far it got; a batch that did not start (Cancel,
// or a name already taken) leaves them for another try.
void RunOnMarks(Browser& browser, BatchOperation operation) {
    Pane& pane = FocusedPane(browser);
    std::vector<std::string> names = MarkedNames(pane);
    Relist relist = BatchCommand(operation, pane.path, names, OtherPane(browser).path);
    if (relist != Relist::Nothing) {
        ClearMarks(pane);
        RedrawPending = true;
    }
    ApplyRelist(browser, relist, PlacingOf(operation, names.empty() ? "" : names[0]));
}

// A command on the selected entry, placed as the same command on marks.
void RunOnSelected(Browser& browser, BatchOperation operation) {
    std::string here = FocusedPane(browser).path, name = SelectedName(FocusedPane(browser));
    Relist relist = Relist::Nothing;
    if (operation == BatchOperation::Delete)
        relist = DeleteCommand(here, name);
    else if (operation == BatchOperation::Copy)
        relist = CopyCommand(here, name, OtherPane(browser).path);
    else
        relist = MoveCommand(here, name, OtherPane(browser).path);
    ApplyRelist(browser, relist, PlacingOf(operation, name));
}

// Select+Y and Select+X: the new entry is placed.
void RunNameCommand(Browser& browser, bool rename) {
    std::string here = FocusedPane(browser).path, made;
    Relist relist = rename ? RenameSelected(here, SelectedName(FocusedPane(browser)), &made)
                           : MakeDirectory(here, &made);
    Placing placing;
    placing.focused = made;
    ApplyRelist(browser, relist, placing);
}

// The command branches, tested in the order of the help bar's two sets; each
// runs to its end before the next test. They act on the frame's own poll: a
// popup of an earlier command polls the buttons again, and what it saw must
// not start a later command.
void RunCommands(Browser& browser, const FrameButtons& fired) {
    bool select = fired[Select];
    // Each command is handed the panes as the commands before it left them.
    auto here = [&] { return FocusedPane(browser).path; };
    auto name = [&] { return SelectedName(FocusedPane(browser)); };
    auto marks = [&] { return FocusedPane(browser).markCount > 0; };
    if (fired[A] && !select)
        EnterSelected(FocusedPane(browser));
    if (fired[A] && select) {
        SavedState state = StateOf(browser);
        ApplyRelist(browser, LaunchCommand(here(), name(), &state));
    }
    if (fired[B] && !select)
        GoToParent(FocusedPane(browser));
    if (fired[B] && select && marks())
        RunOnMarks(browser, BatchOperation::Delete);
    else if (fired[B] && select)
        RunOnSelected(browser, BatchOperation::Delete);
    if (fired[Y] && !select && marks())
        RunOnMarks(browser, BatchOperation::Copy);
    else if (fired[Y] && !select)
        RunOnSelected(browser, BatchOperation::Copy);
    if (fired[Y] && select)
        RunNameCommand(browser, false);
    if (fired[X] && !select && marks())
        RunOnMarks(browser, BatchOperation::Move);
    else if (fired[X] && !select)
        RunOnSelected(browser, BatchOperation::Move);
    if (fired[X] && select)
        RunNameCommand(browser, true);
    if (fired[L] && !select)
        ApplyRelist(browser, FileInfoCommand(here(), name()));
    if (fired[R] && !select)
        ApplyRelist(browser, DiskInfoCommand(here()));
}

// Draws the titles and rows of both panes that differ from what the screen
// shows, and adds the rectangles drawn to `updated`.
void RedrawChangedPanes(Browser& browser, std::vector<SDL_Rect>& updated) {
    bool titles = false;
    for (int i = 0; i < 2; i++) {
        const PanePicture& shown = browser.shown[i];
        titles = titles || shown.title != PaneTitle(browser.panes[i]) ||
                 shown.focused != (browser.focusedPane == i);
    }
    for (int i = 0; i < 2; i++)
        RedrawChangedRows(browser.panes[i], PaneX[i], browser.focusedPane == i, browser.shown[i],
                          updated);
    if (titles) {
        // Both titles share one band: cleared, and both drawn again.
        SDL_Rect band = {0, 3, ScreenWidth, static_cast<Uint16>(LineHeight)};
        SDL_FillRect(Screen, &band, SDL_MapRGB(Screen->format, Black.r, Black.g, Black.b));
        for (int i = 0; i < 2; i++) {
            DrawPaneTitle(browser.panes[i], PaneX[i], browser.focusedPane == i);
            browser.shown[i].title = PaneTitle(browser.panes[i]);
        }
        updated.push_back(band);
    }
}

bool Overlap(const SDL_Rect& a, const SDL_Rect& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

bool SamePlace(const SDL_Rect& a, const SDL_Rect& b) {
    return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}

// Where the initial's box is wanted now; w 0: nowhere.
SDL_Rect WantedBox(const Browser& browser) {
    if (browser.initial.empty())
        return {0, 0, 0, 0};
    return InitialBoxPlace(browser.panes[browser.focusedPane], PaneX[browser.focusedPane]);
}

// The rows of both panes that differ from what the screen shows, under the
// initial's box: a box that goes or moves is cleared and the rows it covered
// drawn again; the box wanted is drawn over whatever was drawn under it.
void RedrawUnderBox(Browser& browser, std::vector<SDL_Rect>& updated) {
    SDL_Rect wanted = WantedBox(browser);
    SDL_Rect& shown = browser.shownBox;
    bool moved = !SamePlace(shown, wanted);
    if (shown.w > 0 && moved) {
        SDL_Rect r = shown;
        SDL_FillRect(Screen, &r, SDL_MapRGB(Screen->format, Black.r, Black.g, Black.b));
        ForgetRows(browser.shown[shown.x < PaneX[1] ? 0 : 1], shown.y, shown.h);
        updated.push_back(shown);
    }
    size_t before = updated.size();
    RedrawChangedPanes(browser, updated);
    bool covered = moved;
    for (size_t i = before; i < updated.size(); i++)
        covered = covered || Overlap(updated[i], wanted);
    if (wanted.w > 0 && covered) {
        DrawInitialBox(wanted, browser.initial);
        updated.push_back(wanted);
    }
    shown = wanted;
}

// The part of the rectangle on the screen: SDL_UpdateRects takes nothing else.
SDL_Rect OnScreen(const SDL_Rect& r) {
    int x0 = std::max<int>(r.x, 0), y0 = std::max<int>(r.y, 0);
    int x1 = std::min(r.x + r.w, ScreenWidth), y1 = std::min(r.y + r.h, ScreenHeight);
    return {static_cast<Sint16>(x0), static_cast<Sint16>(y0),
            static_cast<Uint16>(std::max(x1 - x0, 0)), static_cast<Uint16>(std::max(y1 - y0, 0))};
}

// ShowFrame's drawing, for a frame that has something to draw.
void DrawFrame(Browser& browser, bool changed, bool select) {
    bool afresh = RedrawPending && (changed || !browser.panesShown);
    std::vector<SDL_Rect> updated;
    if (afresh) {
        DrawPanes(browser);
        for (int i = 0; i < 2; i++)
            browser.shown[i] = PictureOf(browser.panes[i], browser.focusedPane == i);
        browser.shownBox = WantedBox(browser);
        browser.panesShown = true;
    } else if (RedrawPending) {
        RedrawUnderBox(browser, updated);
    }
    RedrawPending = false;

    // In a full drawing the help bar comes last, over the bottom row if that reaches it.
    bool helpBar =
        afresh || changed || browser.helpBar.shown != WantedHelp(browser.helpBar, select);
    for (const SDL_Rect& r : updated)
        helpBar =
            helpBar || (browser.helpBar.shown >= 0 && Overlap(r, HelpBarPlace(browser.helpBar)));
    if (helpBar) {
        DrawHelpBar(browser.helpBar, select);
        updated.push_back(HelpBarPlace(browser.helpBar));
    }
    if (afresh || changed) {
        SDL_Flip(Screen);
    } else if (!updated.empty()) {
        // The help bar of a large font reaches below the screen, and the X
        // server refuses an update of anything off it.
        for (SDL_Rect& r : updated)
            r = OnScreen(r);
        SDL_UpdateRects(Screen, static_cast<int>(updated.size()), updated.data());
    }
}

// The ending line a command left, taken for the help bar.
void TakeEnding(HelpBar& bar) {
    std::string line = TakeEndingLine();
    if (line.empty())
        return;
    bar.ending = RenderShaded(SmallFont, line.c_str(), Black, White);
    bar.endingAt = ReadClock();
    if (bar.ending)
        bar.width = std::max(bar.width, bar.ending->w);
}

// The ending line shown goes when its time is up or when a button went down
// in this poll, which still does what it does.
void EndEnding(HelpBar& bar) {
    if (!bar.ending)
        return;
    bool pressed = false;
    for (int b = 0; b < ButtonCount; b++)
        pressed = pressed || JustPressed(static_cast<Button>(b));
    if (pressed || ReadClock() - bar.endingAt >= EndingLineTime)
        bar.ending.reset();
}

// True once IdleAfter has gone by since the latest frame with something to
// do. A clock that went back (a test's script starts its own at 0) begins
// the count again.
bool Idling(Browser& browser) {
    Uint32 now = ReadClock();
    Sint32 quiet = static_cast<Sint32>(now - browser.busyAt);
    if (quiet < 0)
        browser.busyAt = now;
    return quiet >= static_cast<Sint32>(IdleAfter);
}

// Lists the pane's saved directory, as the real path without links, and
// places its saved entry. False, with nothing said, when there is no saved
// directory or it cannot be listed.
bool StartSaved(Pane& pane, const PaneState& saved, const std::string& home) {
    const std::string& directory = saved.directory;
    if (directory.empty() || directory[0] != '/' || directory.size() >= PathMax ||
        directory.find('\0') != std::string::npos)
        return false;
    std::unique_ptr<char, decltype(&free)> real(realpath(directory.c_str(), nullptr), free);
    if (!real || strlen(real.get()) >= static_cast<size_t>(PathMax))
        return false;
    EntryList list;
    if (ListDirectory(real.get(), list, pane.view.order) != 0)
        return false;
    SetListing(pane, real.get(), std::move(list));
    PlaceNamed(pane, saved.entry);
    if (pane.path != home)
        printf("chdir: %s\n", pane.path.c_str());
    return true;
}

} // namespace

void ApplyRelist(Browser& browser, Relist relist, const Placing& placing) {
    // A name is placed only when the command made it: one listed before is
    // what a failed command found in its way.
    auto relistPlacing = [](Pane& pane, Keep keep, const std::string& name) {
        std::string path = pane.path;
        bool made = !name.empty() && FindEntry(pane, name) < 0;
        if (RelistPane(pane, keep) && pane.path == path && made)
            PlaceNamed(pane, name);
    };
    if (relist == Relist::Other || relist == Relist::Both)
        relistPlacing(OtherPane(browser), Keep::Index, placing.other);
    if (relist == Relist::Focused || relist == Relist::Both)
        relistPlacing(FocusedPane(browser), placing.keep, placing.focused);
}

void DrawPanes(const Browser& browser) {
    ClearScreen(Black);
    for (int i = 0; i < 2; i++)
        DrawPane(browser.panes[i], PaneX[i], browser.focusedPane == i);
    if (!browser.initial.empty())
        DrawInitialBox(WantedBox(browser), browser.initial);
}

HelpBarText WantedHelp(const HelpBar& bar, bool selectHeld) {
    if (selectHeld)
        return SelectButtons;
    return bar.ending ? EndingText : BrowserButtons;
}

void DrawHelpBar(HelpBar& bar, bool selectHeld) {
    HelpBarText wanted = WantedHelp(bar, selectHeld);
    // Each text is rendered when it is first shown: a start, which shows only
    // the first, does not pay for the glyphs of the second.
    if (wanted != EndingText && !bar.texts[wanted]) {
        bar.texts[wanted] =
            RenderShaded(SmallFont, selectHeld ? SelectHelpText : HelpText, Black, White);
        if (bar.texts[wanted])
            bar.width = std::max(bar.width, bar.texts[wanted]->w);
    }
    // In a proportional font the texts differ in width: clear the widest
    // one's place first, so no tail of another is left standing.
    SDL_Rect place = HelpBarPlace(bar);
    SDL_FillRect(Screen, &place, SDL_MapRGB(Screen->format, Black.r, Black.g, Black.b));
    BlitText(wanted == EndingText ? bar.ending : bar.texts[wanted], HelpX, HelpY);
    bar.shown = wanted;
}

SDL_Rect HelpBarPlace(const HelpBar& bar) {
    return {HelpX, HelpY, static_cast<Uint16>(bar.width),
            static_cast<Uint16>(TTF_FontHeight(SmallFont))};
}

void StartBrowser(Browser& browser, const SavedState* saved) {
    std::string path = WorkingDirectory();
    printf("path: %s\n", path.c_str());
    // Both panes list in the view the state keeps.
    for (Pane& pane : browser.panes) {
        pane.view.hideHidden = saved && saved->hideHidden;
        pane.view.order = saved && saved->naturalOrder ? ListOrder::Natural : ListOrder::Bytes;
    }
    bool placed[2] = {false, false};
    for (int i = 0; saved && i < 2; i++) {
        const PaneState& pane = saved->panes[i];
        if (i == 1 && placed[0] && pane.directory == saved->panes[0].directory) {
            browser.panes[1] = browser.panes[0]; // one listing for both
            placed[1] = true;
            PlaceEntry(browser.panes[1], 0);
            PlaceNamed(browser.panes[1], pane.entry);
            if (browser.panes[1].path != path)
                printf("chdir: %s\n", browser.panes[1].path.c_str());
        } else {
            placed[i] = StartSaved(browser.panes[i], pane, path);
        }
    }
    if (!placed[0] || !placed[1]) {
        EntryList list;
        if (ListDirectory(path, list, browser.panes[0].view.order) != 0) {
            printf("error: cannot open dir %s\n", path.c_str());
            exit(1);
        }
        for (int i = 0; i < 2; i++)
            if (!placed[i])
                SetListing(browser.panes[i], path, list);
    }
    browser.focusedPane = saved && saved->focusedPane == 1 ? 1 : 0;
    RedrawPending = true;
    TakeEndingLine(); // none is this browser's yet
}

SavedState StateOf(const Browser& browser) {
    SavedState state;
    for (int i = 0; i < 2; i++)
        state.panes[i] = {browser.panes[i].path, SelectedName(browser.panes[i])};
    state.focusedPane = browser.focusedPane;
    state.hideHidden = browser.panes[0].view.hideHidden;
    state.naturalOrder = browser.panes[0].view.order == ListOrder::Natural;
    return state;
}

bool ShowFrame(Browser& browser, bool changed) {
    // The help bar follows Select as it is now, after whatever a command polled.
    bool select = ButtonState.fired[Select];
    if (!RedrawPending && !changed && browser.helpBar.shown == WantedHelp(browser.helpBar, select))
        return false;
    DrawFrame(browser, changed, select);
    return true;
}

FrameResult RunFrame(Browser& browser) {
    FrameDelay(Idling(browser) ? IdlePause : FramePause);
    // The frame's one pump of the events: the quit request and the buttons
    // are both read from it.
    if (PollQuitRequest())
        return FrameResult::Quit;
    PollButtons();
    FrameButtons fired;
    std::copy(ButtonState.fired, ButtonState.fired + ButtonCount, fired.begin());
    if (fired[Start] && fired[Select])
        return FrameResult::Quit;
    EndEnding(browser.helpBar);

    // With Select held, Down and Up jump by initial, repeating as they step.
    bool select = fired[Select];
    if (fired[Down]) {
        if (!select)
            MoveDown(FocusedPane(browser));
        else if (JumpDown(FocusedPane(browser)))
            browser.initial = InitialOf(SelectedEntry(FocusedPane(browser)));
        RedrawPending = true;
    }
    if (fired[Up]) {
        if (!select)
            MoveUp(FocusedPane(browser));
        else if (JumpUp(FocusedPane(browser)))
            browser.initial = InitialOf(SelectedEntry(FocusedPane(browser)));
        RedrawPending = true;
    }
    // The initial shows only while Select stays held after a jump, and only
    // as long as nothing but jumps moved the cursor or the focus.
    if (fired[Right] && browser.focusedPane == 0) {
        browser.focusedPane = 1;
        browser.initial.clear();
        RedrawPending = true;
    }
    if (fired[Left] && !select && browser.focusedPane == 1) {
        browser.focusedPane = 0;
        browser.initial.clear();
        RedrawPending = true;
    }
    // Select with Left opens the menu once per press, not again while Left repeats.
    bool menu = JustPressed(Left) && select && MenuCommand(browser);
    // Paging follows R and L held with Select, frame by frame.
    if (RepeatFires(browser.pageUp, select && ButtonState.current[L])) {
        PageUp(FocusedPane(browser));
        browser.initial.clear();
        RedrawPending = true;
    }
    if (RepeatFires(browser.pageDown, select && ButtonState.current[R])) {
        PageDown(FocusedPane(browser));
        browser.initial.clear();
        RedrawPending = true;
    }
    if (!browser.initial.empty() &&
        (!select || fired[Left] || fired[Right] || fired[A] || fired[B] || fired[X] || fired[Y])) {
        browser.initial.clear();
        RedrawPending = true;
    }
    if ((fired[L] || fired[R]) && !select)
        RedrawPending = true;
    // Start fires on every poll while held, so that Select and Start quit in
    // either order; a mark is made once per press.
    if (JustPressed(Start) && !select)
        ToggleMark(FocusedPane(browser));

    RunCommands(browser, fired);
    // A quit request that came while a command ran ends the program now.
    if (QuitRequested())
        return FrameResult::Quit;
    TakeEnding(browser.helpBar);
    // A command may have drawn and put back a popup, or drawn a progress bar.
    bool drew = ShowFrame(browser, menu || fired[A] || fired[B] || fired[X] || fired[Y]);
    if (drew || AnyButtonDown())
        browser.busyAt = ReadClock();
    return FrameResult::Continue;
}

SavedState RunBrowser(const SavedState* saved) {
    Browser browser;
    StartBrowser(browser, saved);
    // The first picture shows at once; the first frame then finds it unchanged.
    ShowFrame(browser, true);
    // Back from a launch: how the program ended, over the panes.
    ShowLaunchReturn(LaunchFolder());
    browser.busyAt = ReadClock();
    while (RunFrame(browser) == FrameResult::Continue) {
    }
    return StateOf(browser);
}

#pragma once

#include "app/pane.h"
#include "app/state.h"
#include "fs/relist.h"
#include "input/buttons.h"
#include "screen/display.h"

#include <string>

// What the help bar shows: the browser's buttons, the set with Select held,
// or the line a command left as it ended.
enum HelpBarText : int { BrowserButtons = 0, SelectButtons = 1, EndingText = 2 };

// The help bar's two texts, rendered once, and the ending line while it
// lasts: EndingLineTime after the command left it, or until a button goes
// down, whichever comes first; Select held shows its set over it meanwhile.
// The bar is drawn again only in a frame that changed the screen or what
// the bar shows; on a battery device the flip of an unchanged screen is what
// idling costs.
struct HelpBar {
    Surface texts[2];    // without Select, with Select held
    Surface ending;      // the ending line; null when there is none
    Uint32 endingAt = 0; // ReadClock as it was taken
    int width = 0;       // of the widest text rendered so far
    int shown = -1;      // the HelpBarText on the screen, or -1 before the first
};

// The browser's state for the whole run: panes[0] is the left pane. L and R
// with Select held page up and down, repeating as the direction pad does.
struct Browser {
    Pane panes[2];
    int focusedPane = 0;
    HelpBar helpBar;
    RepeatTimer pageUp, pageDown;
    // What the screen shows of the panes, once a frame has drawn them all:
    // a frame draws only what differs from it.
    PanePicture shown[2];
    bool panesShown = false;
    // ReadClock at the end of the latest frame that had something to do.
    Uint32 busyAt = 0;
    // The initial a jump reached, shown large over the focused pane while
    // Select stays held after it; empty when there is none to show.
    std::string initial;
    SDL_Rect shownBox = {0, 0, 0, 0}; // the initial's box on the screen; w 0: none
};

// A frame waits FramePause milliseconds before its poll, or IdlePause once
// IdleAfter milliseconds have gone by with no button down and nothing drawn:
// on a battery device each wakeup keeps the CPU from its deeper sleep. The
// first frame that sees a button down goes back to FramePause, so repeats
// are counted in frames of FramePause as ever.
constexpr Uint32 FramePause = 10;
constexpr Uint32 IdlePause = 40;
constexpr Uint32 IdleAfter = 2000;

enum class FrameResult { Continue, Quit };

// Puts both panes in the working directory and lists them; a working
// directory that cannot be listed ends the program with status 1. With a
// saved state, each pane whose saved directory can be listed starts there
// instead (printing "chdir: %s\n" when that is not the working directory)
// with its saved entry placed, or its first entry when that is gone, and the
// saved pane has the focus.
void StartBrowser(Browser& browser, const SavedState* saved = nullptr);

// What the state file keeps of the browser as it is.
SavedState StateOf(const Browser& browser);

// One frame: delay, one pump of the events, quit test, poll, cursor moves and
// jumps, focus moves, the commands in their order, redraw, help bar, flip.
// With Select
// held, Down and Up jump to the next run of initials and back (JumpDown,
// JumpUp) instead of stepping.
FrameResult RunFrame(Browser& browser);

// The end of a frame; `changed`: a command ran. When RedrawPending is set,
// both panes are drawn afresh for the first picture or after a command (a
// popup puts the screen back, but a progress bar stays until its command's
// relisting is drawn over it); otherwise only the titles and rows that differ
// from what the screen shows are drawn. The help bar is drawn when the frame
// changed something or Select changed. A command or a fresh drawing flips
// the whole screen; otherwise only the rectangles drawn are updated.
// Returns whether it drew anything.
bool ShowFrame(Browser& browser, bool changed);

// Starts as StartBrowser does and runs frames until the user quits with
// Start and Select, closes the window or SIGTERM comes; returns the state
// to keep.
SavedState RunBrowser(const SavedState* saved);

inline Pane& FocusedPane(Browser& browser) {
    return browser.panes[browser.focusedPane];
}
inline Pane& OtherPane(Browser& browser) {
    return browser.panes[browser.focusedPane ^ 1];
}

// What a command's relisting places: the entry of each name, where the
// command made it (PlaceEntry); and, for the focused pane, where its cursor goes when
// the selected entry is gone.
struct Placing {
    Keep keep = Keep::Index;
    std::string focused, other; // empty: the selected entry stays
};

// Lists again the panes a command changed, the other pane first, each with
// its selected entry kept (RelistPane) and then what placing names placed
// when it was not listed before.
void ApplyRelist(Browser& browser, Relist relist, const Placing& placing = Placing());

// Clears the screen and draws both panes, with the initial's box if a jump
// shows one.
void DrawPanes(const Browser& browser);
// Draws what the bar shows with Select held or not: the Select set, else the
// ending line if there is one, else the browser's buttons.
void DrawHelpBar(HelpBar& bar, bool selectHeld);
HelpBarText WantedHelp(const HelpBar& bar, bool selectHeld);
// Where the help bar is drawn (after its first drawing).
SDL_Rect HelpBarPlace(const HelpBar& bar);

extern const char* const HelpText;
extern const char* const SelectHelpText;

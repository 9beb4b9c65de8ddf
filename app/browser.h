#pragma once

#include "app/display.h"
#include "app/listing.h"

#include <string>

// One column of the browser.
struct Pane {
    std::string path;   // absolute, as getcwd gave it
    int entryCount = 0; // entries shown; never more than were listed
    int cursorRow = 0;  // 0 to VisibleRows
    int topIndex = 0;   // index of the entry in the window's first row
    EntryList entries;
};

// The help bar's two texts, rendered once. The bar is drawn again only in a
// frame that changed the screen or the Select state; on a battery device the
// flip of an unchanged screen is what idling costs.
struct HelpBar {
    Surface texts[2]; // without Select, with Select held
    int width = 0;    // of the wider text
    int shown = -1;   // the text on the screen: 0, 1, or -1 before the first
};

// The browser's state for the whole run: panes[0] is the left pane.
struct Browser {
    Pane panes[2];
    int focusedPane = 0;
    HelpBar helpBar;
};

// Set when the end of the frame must clear the screen and draw both panes.
extern bool RedrawPending;

// Size of the text buffers the commands build their messages and paths in.
constexpr int TextBufferSize = 527;

enum class FrameResult { Continue, Quit };

// Puts both panes in the working directory and lists them.
void StartBrowser(Browser& browser);

// One frame: delay, event, poll, quit test, cursor and focus moves, the
// commands in their order, redraw, help bar, flip.
FrameResult RunFrame(Browser& browser);

// The end of a frame: draws both panes when RedrawPending is set, and the help
// bar and a flip when the frame changed something or Select changed.
void ShowFrame(Browser& browser, bool changed);

// Runs frames until the user quits with Start and Select or closes the window.
void RunBrowser();

// Lists the pane's directory again with the cursor on the first entry.
void RefreshPane(Pane& pane);

// The entry under the cursor, or null when the pane has no entries.
const std::string* SelectedEntry(const Pane& pane);

inline Pane& FocusedPane(Browser& browser) {
    return browser.panes[browser.focusedPane];
}
inline Pane& OtherPane(Browser& browser) {
    return browser.panes[browser.focusedPane ^ 1];
}

void MoveDown(Pane& pane);
void MoveUp(Pane& pane);
void EnterSelected(Pane& pane);
void GoToParent(Pane& pane);

void DrawPanes(const Browser& browser);
void DrawHelpBar(HelpBar& bar, bool selectHeld);

extern const char* const HelpText;
extern const char* const SelectHelpText;

#pragma once

#include "fs/listing.h"

#include <string>

// One column of the browser. Only the browser knows panes: the commands get
// a pane's directory and its selected entry's name.
struct Pane {
    std::string path;   // absolute, as getcwd gave it
    int entryCount = 0; // entries shown; never more than were listed
    int cursorRow = 0;  // 0 to VisibleRows
    int topIndex = 0;   // index of the entry in the window's first row
    EntryList entries;
};

// Set when the end of the frame must clear the screen and draw both panes.
extern bool RedrawPending;

// getcwd as a pane path; a path of PathMax characters or more is fatal.
std::string WorkingDirectory();

// Lists the pane's directory again with the cursor on the first entry; a
// directory that is gone gives way to the nearest one above it.
void RefreshPane(Pane& pane);

// The entry under the cursor, or null when the pane has no entries.
const std::string* SelectedEntry(const Pane& pane);

// The selected entry's name as listed, or an empty text when there is none.
std::string SelectedName(const Pane& pane);

void MoveDown(Pane& pane);
void MoveUp(Pane& pane);
void EnterSelected(Pane& pane);
void GoToParent(Pane& pane);

// Draws the pane's path and its visible rows at x.
void DrawPane(const Pane& pane, int x, bool focused);

#pragma once

#include "app/browser.h"

// The browser's commands on the focused pane's selected entry. Each does
// nothing, prints nothing and leaves RedrawPending alone when there is no
// entry or its name begins with ".." (and copy and move also when both panes
// show the same directory); otherwise it prints its line, runs its operation
// and refreshes the panes, whether the operation succeeded or not.

// Select+B: deletes the entry after "delete \"%s\"  Ok?" is answered with Ok,
// then prints "delete: %s" and refreshes the focused pane.
void DeleteCommand(Browser& browser);

// Y: copies the entry into the other pane's directory and refreshes that pane.
void CopyCommand(Browser& browser);

// X: moves the entry into the other pane's directory and refreshes the other
// pane, then the focused one.
void MoveCommand(Browser& browser);

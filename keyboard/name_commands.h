#pragma once

#include "app/browser.h"

// The two commands that ask for a name with the text entry. Both work in the
// pane's directory, which they make the working directory (and leave it so),
// take the typed text as a path relative to it, report failures in an "Error"
// popup, print what they did and list the pane again after a success. An
// empty text (and for rename the unchanged name) does nothing.

// Select+Y: makes a directory of the typed name, mode 755.
void MakeDirectory(Pane& pane);

// Select+X: renames the selected entry to the typed name; never for an entry
// whose name begins with "..", and never over an existing name.
void RenameSelected(Pane& pane);

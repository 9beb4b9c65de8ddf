#pragma once

#include "fs/listing.h"
#include "fs/relist.h"

#include <string>

// The two commands that ask for a name with the text entry. Both work in the
// focused pane's directory, which they make the working directory (and leave
// it so), join the typed text to it as "%s/%s" (so "a/b" is b inside a, "/x"
// is x inside the directory and "../x" is x beside it), report failures in an
// "Error" popup, print what they did with the text as typed and have the
// focused pane listed again after a success. An empty text (and for rename
// the unchanged name) does nothing.

// Both set `made`, when given, to the new entry's name as the directory
// lists it ("name/" for a directory) after a success that made it in the
// directory itself, and to an empty text otherwise (a failure, or a typed
// path such as "a/b" or "../x" that put it somewhere else).

// Select+Y: makes a directory of the typed name, mode 755.
Relist MakeDirectory(const std::string& directory, std::string* made = nullptr);

// Select+X: renames the selected entry, given as listed, to the typed name;
// never for no entry (an empty name) or one whose name begins with "..", and
// never over an existing name.
Relist RenameSelected(const std::string& directory, const std::string& name,
                      std::string* made = nullptr);

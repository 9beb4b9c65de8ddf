#pragma once

#include "app/state.h"
#include "fs/listing.h"
#include "fs/relist.h"

#include <string>

// The shell a launch hands the entry to. Tests point it at a file that cannot
// be started, to reach the relaunch; nothing else changes it.
extern const char* ShellPath;

// Asks "execute \"entry\"  Ok?" and, after Ok, writes the state, when given,
// into StateFolder (a failure is said on the standard output and the launch
// goes on), shuts the display down and
// replaces the process with the shell running the entry's full path in the
// directory. If the shell cannot be started, starts the program afresh
// through "./travok.dge" in HomeDir; if that fails too, prints one line and ends
// the process with status 1. Returns only when the user declines, or after an
// "Error" popup when the full path is longer than TextBufferSize - 1.
void LaunchEntry(const std::string& directory, const std::string& entry,
                 const SavedState* state = nullptr);

// Select+A: LaunchEntry on the focused pane's selected entry as listed;
// nothing when there is none (an empty name). Returns only when nothing ran,
// and no listing changed then.
Relist LaunchCommand(const std::string& directory, const std::string& entry,
                     const SavedState* state = nullptr);

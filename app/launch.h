#pragma once

#include "app/browser.h"

#include <string>

// The shell a launch hands the entry to. Tests point it at a file that cannot
// be started, to reach the relaunch; nothing else changes it.
extern const char* ShellPath;

// Asks "execute \"entry\"  Ok?" and, after Ok, shuts the display down and
// replaces the process with the shell running the entry's full path in the
// pane's directory. If the shell cannot be started, starts the program afresh
// through "./travok.dge" in HomeDir; if that fails too, prints one line and ends
// the process with status 1. Returns only when the user declines, or after an
// "Error" popup when the full path is longer than TextBufferSize - 1.
void LaunchEntry(const Pane& pane, const std::string& entry);

// LaunchEntry on the pane's selected entry; nothing when the pane has none.
void LaunchSelected(const Pane& pane);

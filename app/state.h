#pragma once

// What travok keeps from one run to the next, in the file StateName of its
// state folder: both panes' directories and selected entries, the focused
// pane, whether the panes hide hidden entries and their order. The file is a first line and then
// one line a setting, a key and its value in hex, so that any bytes, newlines included, come back
// exactly; a reader passes over the keys it does not know and keeps its defaults for those a file
// lacks, so settings can be added without breaking older files.

#include <cstddef>
#include <string>

// The state file's name in its folder.
extern const char* const StateName;

// The largest state file read; a larger one is passed over.
constexpr size_t StateLimit = 64 * 1024;

struct PaneState {
    std::string directory; // absolute; empty: none kept
    std::string entry;     // the selected entry as listed ("name/" for a directory); empty: none
};

struct SavedState {
    PaneState panes[2]; // the left pane first
    int focusedPane = 0;
    bool hideHidden = false; // the menu's choices for both panes
    bool naturalOrder = false;
};

bool operator==(const PaneState& a, const PaneState& b);
bool operator==(const SavedState& a, const SavedState& b);

// The state as the file holds it.
std::string StateText(const SavedState& state);

// The state a file's text holds. False, with state left as it was, for a text
// that is not a state file or is damaged anywhere (a line cut short, a value
// that is not hex, a focus that is neither pane, hidden entries neither
// shown nor hidden, an order neither bytes nor natural).
bool ParseState(const std::string& text, SavedState& state);

// Reads the state file in folder. False, with state left as it was, when
// there is no folder or the file is missing, unreadable, damaged or larger
// than StateLimit: a start without it is a start as on the first day.
bool ReadState(const std::string& folder, SavedState& state);

// Writes the state file in folder, a slot file rewritten in place
// (fs/slot_file.h), so that a kill or a power cut leaves the old state or
// the new one. Returns 0, or the error
// number (ENOENT when there is no folder).
int WriteState(const std::string& folder, const SavedState& state);

// WriteState into StateFolder; a failure prints "state not saved: %s\n"
// with the reason. Returns 0 or the error number.
int SaveState(const SavedState& state);

// The folder the program keeps its state in, chosen at start as the
// journal's is; empty, the default, for none.
void SetStateFolder(const std::string& folder);
const std::string& StateFolder();

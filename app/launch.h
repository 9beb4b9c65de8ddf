#pragma once

#include "app/state.h"
#include "fs/listing.h"
#include "fs/relist.h"

#include <string>
#include <vector>

// The shell a launch hands the entry to. Tests point it at a file that cannot
// be started, to reach the relaunch; nothing else changes it.
extern const char* ShellPath;

// The shell script a launch runs, always the same text: it is given the
// directory, the file, travok's folder, the folder of the log and the record
// (empty for none) and travok's options as its arguments.
extern const char* const LaunchScript;

// The launched program's output, its first LaunchLogLimit bytes (the
// script's "ulimit -f 2048", in blocks of 512 bytes), and the record of how
// it ended, in the launch folder.
extern const char* const LaunchLogName;
extern const char* const LaunchRecordName;
constexpr long LaunchLogLimit = 1 << 20;

// Where the log and the record go: the state file's folder, travok's own
// where it can be written; empty for none.
const std::string& LaunchFolder();

// The whole argument list of the shell for a launch of path from directory:
// the shell, "-c", LaunchScript, "sh", then the directory, the path, HomeDir,
// LaunchFolder and the options travok was started with, each as it is.
std::vector<std::string> LaunchArguments(const std::string& directory, const std::string& path);

// Asks "execute \"entry\"  Ok?" and, after Ok, writes the state, when given,
// into StateFolder (a failure is said on the standard output and the launch
// goes on), shuts the display down and replaces the process with the shell
// running LaunchScript, which runs the entry in the directory, keeps its
// output and how it ended, and starts travok again. If the shell cannot be
// started, starts the program afresh through "./travok.dge" in HomeDir; if
// that fails too, prints one line and ends the process with status 1. Returns
// only when the user declines, or after an "Error" popup when the full path
// is longer than TextBufferSize - 1.
void LaunchEntry(const std::string& directory, const std::string& entry,
                 const SavedState* state = nullptr);

// Select+A: LaunchEntry on the focused pane's selected entry as listed;
// nothing when there is none (an empty name). Returns only when nothing ran,
// and no listing changed then.
Relist LaunchCommand(const std::string& directory, const std::string& entry,
                     const SavedState* state = nullptr);

// How a launched program ended, as the script recorded it: the shell's exit
// status (above 128 for a program a signal ended) and the full path it ran.
struct LaunchRecord {
    int status = 0;
    std::string path;
};

// The largest record that is read; a larger file is not a record.
constexpr size_t LaunchRecordLimit = 4096;

// Reads the record's text; false when it is not one.
bool ParseLaunchRecord(const std::string& text, LaunchRecord& record);

// The text of the "Launch" popup: the entry's name as listed, "ended with
// status N" or "ended by signal N", and as many of the last lines of the log
// as fit the popup. Bytes that begin no UTF-8 character are shown as U+FFFD.
std::string LaunchReturnText(const LaunchRecord& record, const std::string& logTail);

// The width and height of the "Launch" popup.
constexpr int ReturnWidth = 240;
constexpr int ReturnHeight = 160;

// At a start: when the folder holds a record, removes it and shows the
// "Launch" popup with the end of the log. Nothing when there is none, or it
// is damaged (it is removed then too).
void ShowLaunchReturn(const std::string& folder);

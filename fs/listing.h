#pragma once

#include <dirent.h>

#include <string>
#include <vector>

// The sorted names of one directory: the directories first, each followed by
// "/" (so the parent is "../"), then every other entry, each group in byte
// order. "." is never listed. A name holds a "/" exactly when it is a directory.
using EntryList = std::vector<std::string>;

constexpr int PathMax = 2048;
constexpr int MaxDirectories = 249; // a 250th ends the program
constexpr int MaxFiles = 249;

// The number of entries other than "."; ends the program with status 1 when
// the directory cannot be opened.
int CountEntries(const std::string& path);

// Fills the list from the directory; ends the program with status 1 when it
// cannot be opened or holds a 250th directory or a 250th other entry.
void ListDirectory(const std::string& path, EntryList& list);

// True when the entry that readdir gave for the open directory is a
// directory. A file system that reports no type leaves it to a status query;
// a symbolic link counts as what it is, not as what it points to.
bool ListsAsDirectory(DIR* dir, const dirent* entry);

// True when the entry names a directory (it ends in "/").
inline bool IsDirectoryEntry(const std::string& name) {
    return name.find('/') != name.npos;
}

// What a command changed: the panes whose directories the browser lists
// again after it, the other pane before the focused one.
enum class Relist { Nothing, Focused, Other, Both };

#pragma once

#include <cstddef>
#include <string>

// Joins directory and name as "%s/%s" into path. Refuses a join whose two
// parts, slash and terminating zero byte would not fit into PathMax bytes:
// returns false then, and the caller says "path too long".
bool JoinPath(std::string& path, const std::string& directory, const std::string& name);

// A listed entry's name (or a path) without the slash a directory's name
// ends in: the name to show, to join and to ask the file system about. A
// trailing slash makes the kernel follow a symbolic link even for lstat, so a
// link swapped in for a directory would be taken for the directory it names.
std::string EntryName(const std::string& path);
// The same for a name as a listing holds it, without a string made first.
std::string EntryName(const char* path);

// Fills buffer with the last component of path, without trailing slashes;
// empty for an empty path or one of slashes only. Ends the program with
// status 1 when the component does not fit into size bytes.
void BaseName(char* buffer, const char* path, size_t size);

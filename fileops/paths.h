#pragma once

#include <string>

// Joins directory and name as "%s/%s" into path. Refuses, with the "Error"
// popup "path too long", a join whose two parts, slash and terminating zero
// byte would not fit into PathMax bytes; returns 0 then.
int JoinPath(std::string& path, const std::string& directory, const std::string& name);

// The path to ask the file system about a listed entry: without the slash a
// directory's name ends in. A trailing slash makes the kernel follow a
// symbolic link even for lstat, so a link swapped in for a directory would
// be taken for the directory it names.
std::string StatusPath(const std::string& path);

// Reports a path whose status could not be read, from errno: "can't find %s"
// when nothing is there any more (or a link's target is missing), "can't read
// %s" otherwise.
void ReportStatusFailure(const std::string& path);

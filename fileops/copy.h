#pragma once

#include <cstddef>
#include <string>

// Files are copied in blocks of this many bytes; progress is drawn after each.
constexpr size_t BlockSize = 1048576;

// Copies sourceDirectory/name to destinationDirectory/name: a regular file's
// bytes, or a directory with everything below it, depth first, each directory
// created (mode 0775) before its contents and its subdirectories copied before
// its files. A symbolic link is copied as what it names. Nothing is ever
// overwritten or merged, a directory is never copied into itself or its own
// subtree, and a link back to a directory being copied is not followed.
// Returns 1 when everything was copied, 0 after the first failure, which it
// has reported in an "Error" popup; what was copied until then stays.
int CopyEntry(const std::string& destinationDirectory, const std::string& sourceDirectory,
              const std::string& name);

// Copies the bytes of the regular file source into a new file destination,
// behind the "Copying" popup. Returns 1 when every byte was written and the new
// file closed; 0 after reporting the failure.
int CopyFile(const std::string& destination, const std::string& source);

// Fills buffer with the last component of path, without trailing slashes;
// empty for an empty path or one of slashes only. Ends the program with
// status 1 when the component does not fit into size bytes.
void BaseName(char* buffer, const char* path, size_t size);

#pragma once

#include <cstddef>
#include <string>

// Replaces the file at path with bytes so that a kill or a power cut leaves
// either its old contents or the new ones, never a mix or an empty file: the
// bytes are written beside it as PATH.new, flushed, renamed over it, and then
// the file system and the folder are flushed as after every rename (see
// FlushRename). Returns 0, or -1 with errno set; the old file stays then.
int ReplaceSmallFile(const std::string& path, const std::string& bytes);

// The most ReadSmallFile reads.
constexpr size_t SmallFileLimit = 1 << 20;

// Reads the whole file at path into bytes. Returns 0, or the error number
// (EFBIG for a file larger than SmallFileLimit).
int ReadSmallFile(const std::string& path, std::string& bytes);

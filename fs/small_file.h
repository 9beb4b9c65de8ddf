#pragma once

#include <cstddef>
#include <string>

// Replaces the file at path with bytes so that a kill or a power cut at any
// moment leaves its old contents or the new ones readable, never a mix or an
// empty file. No rename ever goes over an existing name: on FAT a power cut
// in the flush after such a rename can leave the name with the old file's
// length and clusters already freed. Instead the bytes, closed by an end line
// that holds their length and checksum, are written to PATH.tmp, flushed and
// renamed to the free name PATH.new; then PATH is removed, the bytes are
// written under PATH afresh the same way, and only then PATH.new goes. Every
// step is flushed as after every rename (see FlushRename). Returns 0, or -1
// with errno set; what ReadSmallFile reads is then the old contents or the
// new ones.
int ReplaceSmallFile(const std::string& path, const std::string& bytes);

// Removes the file at path and what ReplaceSmallFile leaves beside it, the
// copy under PATH.new first. Returns 0 (also when there was none), or -1
// with errno set.
int RemoveSmallFile(const std::string& path);

// The most ReadSmallFile reads.
constexpr size_t SmallFileLimit = 1 << 20;

// Reads the contents that ReplaceSmallFile wrote last into bytes, without
// the end line: PATH.new when it is there and whole by its end line, else
// PATH. A file written before there were end lines is read as it is. Returns
// 0, or the error number (EFBIG for a file larger than SmallFileLimit, EIO
// for a file whose end line does not match its contents).
int ReadSmallFile(const std::string& path, std::string& bytes);

// The line that closes the contents: "travok end LENGTH CHECKSUM\n".
std::string SmallFileEnd(const std::string& bytes);

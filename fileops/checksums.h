#pragma once

#include "fs/checksum.h"
#include "fs/relist.h"

#include <SDL.h>

#include <string>

// The checksums of the selected entry: a regular file is read once behind
// the "Reading" popup, which shows its name, a bar and, from 2 seconds on,
// the time left; B stops it. Its size, CRC32, MD5 and SHA-1 are then shown
// in a "Checksums" message. Anything else, and a file that cannot be read to
// its end, is named in an "Error" popup. Changes nothing.
Relist ChecksumCommand(const std::string& directory, const std::string& name);

// The message's text: the name, then one line each for the size and the
// three sums in lower-case hexadecimal.
std::string ChecksumText(const std::string& name, const Checksums& sums);

extern const char* const ReadingTitle;

// The popup shows the time left once the reading has taken this long, in
// milliseconds: before that the guess would mostly be noise.
constexpr Uint32 TimeLeftAfter = 2000;

// The time left as "m:ss left", from the time taken so far for done of the
// size's bytes; rounded up to the second.
std::string TimeLeftText(Uint32 elapsed, uint64_t done, uint64_t size);

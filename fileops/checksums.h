#pragma once

#include "fs/checksum.h"
#include "fs/relist.h"

#include <string>

// The checksums of the selected entry: a regular file is read once behind
// the "Reading" popup, the "Copying" popup of a job of one file under its own
// title (its name, a bar, the counts and, from EstimateAfter on, the time
// left, and "B: stop" in the help bar); B stops it. Its size, CRC32, MD5 and SHA-1 are then shown
// in a "Checksums" message. Anything else, and a file that cannot be read to
// its end, is named in an "Error" popup. Changes nothing.
Relist ChecksumCommand(const std::string& directory, const std::string& name);

// The message's text: the name, then one line each for the size and the
// three sums in lower-case hexadecimal.
std::string ChecksumText(const std::string& name, const Checksums& sums);

extern const char* const ReadingTitle;

#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// The checksums that lists of ROM dumps publish, of a file's bytes read once.
struct Checksums {
    uint64_t size = 0;
    uint32_t crc32 = 0;
    uint8_t md5[16] = {};
    uint8_t sha1[20] = {};
};

// Told the bytes of each block as it is read; false stops the reading.
using ReadProgress = std::function<bool(size_t bytes)>;

// The bytes read in one call.
constexpr size_t ChecksumBlockSize = 1 << 20;

// Reads the open file from where it stands to its end, once for all three
// sums. Returns 0, ECANCELED when the progress stopped it, or the error
// number of the read that failed; the sums are set only on 0.
int ChecksumOf(int fd, Checksums& sums, const ReadProgress& progress = nullptr);

// The bytes as lower-case hexadecimal, two digits a byte.
std::string LowerHex(const uint8_t* bytes, size_t count);
// The CRC32 as eight lower-case hexadecimal digits, as the tools print it.
std::string LowerHex(uint32_t crc);

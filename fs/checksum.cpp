/*
 * Sums an open file with CRC32, MD5 and SHA-1 in one pass, and turns sums into text. ChecksumOf
 * keeps the running states in its own variables and fills the caller's structure after the last
 * read, so an early return leaves it untouched. LowerHex then prints a digest byte by byte, or the
 * CRC32 as one number.
 */
#include "fs/checksum.h"

#include <nettle/md5.h>
#include <nettle/sha1.h>
#include <zlib.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <vector>

namespace {

// Each block is summed in slices small enough to stay in the processor's
// cache from the first sum to the last: the three read it from there, not
// from memory.
constexpr size_t SliceSize = 32 * 1024;

} // namespace

int ChecksumOf(int fd, Checksums& sums, const ReadProgress& progress) {
    std::vector<uint8_t> block(ChecksumBlockSize);
    md5_ctx md5;
    sha1_ctx sha1;
    md5_init(&md5);
    sha1_init(&sha1);
    uLong crc = crc32(0L, Z_NULL, 0);
    uint64_t size = 0;
    for (;;) {
        ssize_t got = read(fd, block.data(), block.size());
        if (got < 0) {
            // A signal came before any byte was read, so the same read is tried again and the
            // running sums still hold.
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (got == 0)
            break;
        // A read of 40000 bytes is summed as slices of 32768 and 7232.
        for (size_t at = 0; at < static_cast<size_t>(got); at += SliceSize) {
            size_t length = std::min(SliceSize, static_cast<size_t>(got) - at);
            const uint8_t* slice = block.data() + at;
            crc = crc32(crc, slice, static_cast<uInt>(length));
            md5_update(&md5, length, slice);
            sha1_update(&sha1, length, slice);
        }
        size += static_cast<uint64_t>(got);
        if (progress && !progress(static_cast<size_t>(got)))
            return ECANCELED;
    }
    sums.size = size;
    sums.crc32 = static_cast<uint32_t>(crc);
    md5_digest(&md5, sizeof sums.md5, sums.md5);
    sha1_digest(&sha1, sizeof sums.sha1, sums.sha1);
    return 0;
}

std::string LowerHex(const uint8_t* bytes, size_t count) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(2 * count);
    for (size_t i = 0; i < count; i++) {
        hex.push_back(digits[bytes[i] >> 4]);
        hex.push_back(digits[bytes[i] & 15]);
    }
    return hex;
}

std::string LowerHex(uint32_t crc) {
    // Eight digits and the zero byte; leading zeros stay, so 0x1a2b gives "00001a2b".
    char hex[9];
    snprintf(hex, sizeof hex, "%08x", static_cast<unsigned>(crc));
    return hex;
}

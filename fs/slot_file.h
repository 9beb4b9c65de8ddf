#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

// A small file that is written often and rewritten in place: it holds two
// slots, the first at its start and the second at its middle, each of whole
// contents between a first line and an end line that carry the write's
// number, the length and a checksum:
//
//   travok slot NUMBER LENGTH
//   CONTENTS
//   travok end NUMBER LENGTH CHECKSUM
//
// (CHECKSUM is what cksum prints for the first line and the contents). A
// write goes to the slot that does not hold the newest whole contents, so a
// cut leaves at most that slot damaged and the other one whole; the reader
// takes the whole slot with the highest number. Once the file is there and
// large enough, a write creates, renames and removes nothing and allocates
// no cluster: on FAT it changes neither a directory entry nor the
// allocation table, which a power cut in the middle of such a change can
// leave pointing at freed clusters. Where the contents outgrow the slots,
// the file grows, and the new slot lies past every byte it had, so that the
// old ones stay untouched until the new one is on the disc.
struct SlotFile {
    std::string path;
    // Of the newest whole slot read or written: its number and offset (-1
    // for none). A write relies on them, so a file is read before its first
    // write.
    uint64_t number = 0;
    off_t newest = -1;
};

// The smallest slot; every slot is this times a power of two.
constexpr size_t SmallestSlot = 4096;

// The most contents a slot file holds.
constexpr size_t SlotFileLimit = 1 << 20;

// Reads the newest whole contents of file.path into bytes. Returns 0;
// ENOENT where there is no file; EILSEQ where it holds no whole slot (it is
// not a slot file, or its first write was cut); another error number where it
// cannot be read.
int ReadSlotFile(SlotFile& file, std::string& bytes);

// Writes bytes (at most SlotFileLimit) to file.path, making the file where
// there is none, and flushes them; returns 0, or -1 with errno set. After a
// failure the newest whole contents are still those before.
int WriteSlotFile(SlotFile& file, const std::string& bytes);

// Reads length bytes of fd at offset into bytes; fewer where the file ends
// first. Returns 0, or an error number.
int ReadAllAt(int fd, off_t offset, size_t length, std::string& bytes);

// Writes all of bytes to fd at offset. Returns 0, or -1 with errno set.
int WriteAllAt(int fd, off_t offset, const std::string& bytes);

// What cksum prints first for bytes: the POSIX CRC of the bytes and their
// length.
uint32_t PosixChecksum(const std::string& bytes);

#pragma once

#include <dirent.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The sorted names of one directory: the directories first, each followed by
// "/" (so the parent is "../"), then every other entry, each group in byte
// order unless asked for natural order. "." is never listed. A name holds a "/" exactly when it is
// a directory.
//
// All names live in one buffer, each ending in a zero byte, and the list is
// the sorted offsets of their first bytes: a directory of 100,000 entries
// costs two allocations and about 30 bytes an entry, not one string each.
struct EntryList {
    std::vector<char> names;
    std::vector<uint32_t> offsets; // in list order

    size_t size() const { return offsets.size(); }
    bool empty() const { return offsets.empty(); }
    const char* operator[](size_t i) const { return names.data() + offsets[i]; }
    void clear() {
        names.clear();
        offsets.clear();
    }
};

constexpr int PathMax = 2048;

// The order of each group of a listing: byte order (strcmp), or natural
// order (CompareNatural).
enum class ListOrder { Bytes, Natural };

// Natural order: runs of ASCII digits compare as the numbers they write
// (leading zeros aside), other bytes one by one with the ASCII letters in one
// case; names that are equal so compare in byte order. "game2" comes before
// "game10", "Apple" next to "apple" (and before it). Negative, zero (the
// same name) or positive, as strcmp.
int CompareNatural(const char* a, const char* b);

// Sorts the list again in the order, each group on its own: the directories
// first, then the other entries.
void SortEntries(EntryList& list, ListOrder order);

// Lists the directory in one pass of readdir, each group in the order.
// Returns 0, or the error number of what failed (it cannot be opened or
// read, or its names pass 4 GiB); the list is untouched then.
int ListDirectory(const std::string& path, EntryList& list, ListOrder order = ListOrder::Bytes);

// The same for the directory open as fd, read through a descriptor of its
// own: fd stays open and where it was.
int ListDirectoryAt(int fd, EntryList& list);

// True when the entry that readdir gave for the open directory is a
// directory. A file system that reports no type leaves it to a status query;
// a symbolic link counts as what it is, not as what it points to.
bool ListsAsDirectory(DIR* dir, const dirent* entry);

// True when the entry names a directory (it ends in "/").
inline bool IsDirectoryEntry(const char* name) {
    for (; *name; name++)
        if (*name == '/')
            return true;
    return false;
}
inline bool IsDirectoryEntry(const std::string& name) {
    return name.find('/') != name.npos;
}

// False for the names the commands leave alone: none, the parent, and every
// name that begins with "..". Such names cannot be marked or renamed either.
inline bool MayActOn(const std::string& name) {
    return !name.empty() && name.compare(0, 2, "..") != 0;
}

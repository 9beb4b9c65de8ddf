#include "fs/listing.h"

#include "fs/kernel.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

namespace {

struct DirClose {
    void operator()(DIR* d) const { closedir(d); }
};
using Dir = std::unique_ptr<DIR, DirClose>;

int ListOpenDirectory(DIR* dir, EntryList& list, ListOrder order);

// The byte with the ASCII upper-case letters made lower case.
struct FoldTable {
    unsigned char folded[256];
    FoldTable() {
        for (int c = 0; c < 256; c++)
            folded[c] = static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
};
const FoldTable Fold;

bool IsDigit(unsigned char c) {
    return c >= '0' && c <= '9';
}

// Sorts the offsets of names in the buffer. FAT lists a folder in the order
// its entries were made, and the memory's file system in the reverse order,
// which for a folder that a copy filled is already this order or its
// reverse: that costs a pass, not a sort.
template <typename Less>
void SortOffsetsBy(std::vector<uint32_t>::iterator from, std::vector<uint32_t>::iterator to,
                   Less less) {
    if (std::is_sorted(from, to, less))
        return;
    if (std::is_sorted(from, to, [&](uint32_t a, uint32_t b) { return less(b, a); })) {
        std::reverse(from, to);
        return;
    }
    std::sort(from, to, less);
}

void SortOffsets(const char* base, std::vector<uint32_t>::iterator from,
                 std::vector<uint32_t>::iterator to, ListOrder order) {
    if (order == ListOrder::Natural)
        SortOffsetsBy(from, to, [base](uint32_t a, uint32_t b) {
            return CompareNatural(base + a, base + b) < 0;
        });
    else
        SortOffsetsBy(from, to,
                      [base](uint32_t a, uint32_t b) { return strcmp(base + a, base + b) < 0; });
}

} // namespace

int CompareNatural(const char* a, const char* b) {
    auto p = reinterpret_cast<const unsigned char*>(a);
    auto q = reinterpret_cast<const unsigned char*>(b);
    for (;;) {
        if (IsDigit(*p) && IsDigit(*q)) {
            // The numbers: the one with more digits past its leading zeros
            // is the larger; of two as long, the first digit that differs.
            while (*p == '0')
                p++;
            while (*q == '0')
                q++;
            const unsigned char *endP = p, *endQ = q;
            while (IsDigit(*endP))
                endP++;
            while (IsDigit(*endQ))
                endQ++;
            if (endP - p != endQ - q)
                return endP - p < endQ - q ? -1 : 1;
            for (; p < endP; p++, q++)
                if (*p != *q)
                    return *p < *q ? -1 : 1;
            q = endQ;
            continue;
        }
        unsigned char x = Fold.folded[*p], y = Fold.folded[*q];
        if (x != y)
            return x < y ? -1 : 1;
        if (x == 0)
            break;
        p++;
        q++;
    }
    return strcmp(a, b);
}

void SortEntries(EntryList& list, ListOrder order) {
    auto& offsets = list.offsets;
    const char* base = list.names.data();
    auto files = std::partition_point(offsets.begin(), offsets.end(),
                                      [base](uint32_t at) { return IsDirectoryEntry(base + at); });
    SortOffsets(base, offsets.begin(), files, order);
    SortOffsets(base, files, offsets.end(), order);
}

bool ListsAsDirectory(DIR* dir, const dirent* entry) {
    if (entry->d_type == DT_DIR)
        return true;
    if (entry->d_type != DT_UNKNOWN)
        return false;
    struct stat st;
    return fstatat(dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
}

namespace {

// Reads the stream to its end.
int ListOpenDirectory(DIR* dir, EntryList& list, ListOrder order) {
    EntryList read;
    std::vector<uint32_t> files;
    for (;;) {
        // readdir tells its end from a failure only by errno.
        errno = 0;
        const dirent* entry = readdir(dir);
        if (!entry) {
            if (errno != 0)
                return errno;
            break;
        }
        const char* name = entry->d_name;
        if (name[0] == '.' && name[1] == '\0')
            continue;
        bool directory = ListsAsDirectory(dir, entry);
        size_t length = strlen(name);
        size_t at = read.names.size();
        size_t end = at + length + (directory ? 2 : 1);
        if (end > UINT32_MAX)
            return EOVERFLOW;
        if (directory) {
            read.names.insert(read.names.end(), name, name + length);
            read.names.push_back('/');
            read.names.push_back('\0');
        } else {
            read.names.insert(read.names.end(), name, name + length + 1); // with its zero byte
        }
        (directory ? read.offsets : files).push_back(static_cast<uint32_t>(at));
    }

    const char* base = read.names.data();
    SortOffsets(base, read.offsets.begin(), read.offsets.end(), order);
    SortOffsets(base, files.begin(), files.end(), order);
    read.offsets.insert(read.offsets.end(), files.begin(), files.end());
    list = std::move(read);
    return 0;
}

} // namespace

int ListDirectory(const std::string& path, EntryList& list, ListOrder order) {
    Dir dir(opendir(path.c_str()));
    if (!dir)
        return errno;
    return ListOpenDirectory(dir.get(), list, order);
}

int ListDirectoryAt(int fd, EntryList& list) {
    int listed = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (listed < 0)
        return errno;
    Dir dir(OpenDirectoryStream(listed));
    if (!dir) {
        int error = errno;
        close(listed);
        return error;
    }
    return ListOpenDirectory(dir.get(), list, ListOrder::Bytes);
}

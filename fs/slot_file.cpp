#include "fs/slot_file.h"

#include "fs/kernel.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace {

// Closes a descriptor on every path.
struct Descriptor {
    int fd = -1;
    ~Descriptor() {
        if (fd >= 0)
            close(fd);
    }
};

std::string FirstLine(uint64_t number, size_t length) {
    char line[64];
    snprintf(line, sizeof line, "travok slot %" PRIu64 " %zu\n", number, length);
    return line;
}

std::string EndLine(uint64_t number, const std::string& first, const std::string& bytes) {
    char line[96];
    snprintf(line, sizeof line, "travok end %" PRIu64 " %zu %" PRIu32 "\n", number, bytes.size(),
             PosixChecksum(first + bytes));
    return line;
}

// The slot at offset, when it is whole: its number and contents.
bool ReadSlot(int fd, off_t offset, off_t size, uint64_t& number, std::string& bytes) {
    std::string head;
    if (ReadAllAt(fd, offset, 64, head) != 0)
        return false;
    size_t end = head.find('\n');
    uint64_t n = 0;
    size_t length = 0;
    int used = 0;
    if (end == std::string::npos ||
        sscanf(head.c_str(), "travok slot %" SCNu64 " %zu%n", &n, &length, &used) != 2 ||
        static_cast<size_t>(used) != end || length > SlotFileLimit)
        return false;
    std::string first = head.substr(0, end + 1);
    off_t start = offset + static_cast<off_t>(first.size());
    if (start + static_cast<off_t>(length) > size)
        return false;
    std::string whole;
    if (ReadAllAt(fd, start, length + 96, whole) != 0 || whole.size() < length)
        return false;
    std::string contents = whole.substr(0, length);
    std::string expected = EndLine(n, first, contents);
    if (whole.compare(length, expected.size(), expected) != 0)
        return false;
    number = n;
    bytes.swap(contents);
    return true;
}

bool IsSlotSize(off_t half) {
    if (half < static_cast<off_t>(SmallestSlot))
        return false;
    off_t slot = static_cast<off_t>(SmallestSlot);
    while (slot < half)
        slot *= 2;
    return slot == half;
}

// Flushes the folder that holds path, so that a file made in it lasts.
int FlushFolderOf(const std::string& path) {
    size_t slash = path.rfind('/');
    std::string folder = slash == std::string::npos ? "."
                         : slash == 0               ? "/"
                                                    : path.substr(0, slash);
    Descriptor dir;
    dir.fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir.fd < 0)
        return -1;
    return FlushDirectory(dir.fd);
}

} // namespace

int ReadAllAt(int fd, off_t offset, size_t length, std::string& bytes) {
    bytes.resize(length);
    size_t done = 0;
    while (done < length) {
        ssize_t n = pread(fd, &bytes[done], length - done, offset + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            break;
        done += static_cast<size_t>(n);
    }
    bytes.resize(done);
    return 0;
}

int WriteAllAt(int fd, off_t offset, const std::string& bytes) {
    for (size_t done = 0; done < bytes.size();) {
        ssize_t n =
            pwrite(fd, bytes.data() + done, bytes.size() - done, offset + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return -1;
        }
        done += static_cast<size_t>(n);
    }
    return 0;
}

uint32_t PosixChecksum(const std::string& bytes) {
    static uint32_t table[256];
    if (table[1] == 0)
        for (uint32_t i = 0; i < 256; i++) {
            uint32_t c = i << 24;
            for (int bit = 0; bit < 8; bit++)
                c = c & 0x80000000u ? (c << 1) ^ 0x04c11db7u : c << 1;
            table[i] = c;
        }
    uint32_t crc = 0;
    auto add = [&](unsigned char byte) { crc = (crc << 8) ^ table[(crc >> 24) ^ byte]; };
    for (unsigned char c : bytes)
        add(c);
    for (size_t n = bytes.size(); n != 0; n >>= 8)
        add(static_cast<unsigned char>(n & 0xff));
    return ~crc;
}

int ReadSlotFile(SlotFile& file, std::string& bytes) {
    bytes.clear();
    file.number = 0;
    file.newest = -1;
    Descriptor in;
    in.fd = open(file.path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (in.fd < 0)
        return errno;
    struct stat st;
    if (fstat(in.fd, &st) != 0)
        return errno;
    if (!S_ISREG(st.st_mode))
        return EILSEQ;
    // Slots start at 0 and at every power of two from the smallest slot on:
    // the middle of the file now, and of every size it had before.
    for (off_t at = 0; at < st.st_size; at = at == 0 ? static_cast<off_t>(SmallestSlot) : at * 2) {
        uint64_t number;
        std::string contents;
        if (ReadSlot(in.fd, at, st.st_size, number, contents) &&
            (file.newest < 0 || number > file.number)) {
            file.number = number;
            file.newest = at;
            bytes.swap(contents);
        }
    }
    return file.newest < 0 ? EILSEQ : 0;
}

int WriteSlotFile(SlotFile& file, const std::string& bytes) {
    if (bytes.size() > SlotFileLimit) {
        errno = EFBIG;
        return -1;
    }
    uint64_t number = file.number + 1;
    std::string first = FirstLine(number, bytes.size());
    std::string text = first + bytes + EndLine(number, first, bytes);

    Descriptor out;
    out.fd = open(file.path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (out.fd < 0 && errno == ENOENT)
        out.fd = open(file.path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (out.fd < 0)
        return -1;
    struct stat st;
    if (fstat(out.fd, &st) != 0)
        return -1;
    if (!S_ISREG(st.st_mode)) {
        errno = EINVAL;
        return -1;
    }
    off_t half = st.st_size / 2;
    off_t at;
    bool inPlace = st.st_size % 2 == 0 && IsSlotSize(half) &&
                   static_cast<off_t>(text.size()) <= half &&
                   (file.newest == 0 || file.newest == half || file.newest < 0);
    if (inPlace) {
        // In place, in the slot that does not hold the newest contents.
        at = file.newest == 0 ? half : 0;
    } else {
        // The file grows so that the new slot starts past its last byte
        // and every slot it had stays as it is.
        half = static_cast<off_t>(SmallestSlot);
        while (half < static_cast<off_t>(text.size()) || half < st.st_size)
            half *= 2;
        if (ftruncate(out.fd, 2 * half) != 0)
            return -1;
        at = half;
    }
    if (WriteAllAt(out.fd, at, text) != 0)
        return -1;
    // A file made or grown has new clusters. The flush of its folder comes
    // first: on FAT it writes the allocation table (every flush does) while
    // the file's own entry on the card still holds its old size; only the
    // file's flush then writes the entry with the new size. The other way
    // round, a cut between the two leaves the entry naming clusters the
    // table has not given it, and the driver sets the card read-only at the
    // next look at the file. Where the file was made, the folder's flush
    // also keeps its name.
    if ((!inPlace && FlushFolderOf(file.path) != 0) || FlushFileData(out.fd) != 0)
        return -1;
    file.number = number;
    file.newest = at;
    return 0;
}

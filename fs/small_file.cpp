#include "fs/small_file.h"

#include "fs/kernel.h"
#include "fs/slot_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdint>
#include <cstdio>

namespace {

constexpr const char* EndMark = "travok end ";

// FNV-1a of the bytes: enough to tell a file cut short or filled with
// another file's clusters from a whole one.
uint64_t Fnv(const std::string& bytes) {
    uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : bytes) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return hash;
}

// Reads the whole file at path. Returns 0, or the error number.
int ReadWhole(const std::string& path, std::string& bytes) {
    bytes.clear();
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno;
    char block[4096];
    int error = 0;
    for (;;) {
        ssize_t n = read(fd, block, sizeof block);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            error = errno;
        if (n <= 0)
            break;
        if (bytes.size() + static_cast<size_t>(n) > SmallFileLimit + 64) {
            error = EFBIG;
            break;
        }
        bytes.append(block, static_cast<size_t>(n));
    }
    close(fd);
    return error;
}

enum class Ending { Whole, Damaged, None };

// Whether text ends with the end line of what stands before it; the end line
// is then taken off.
Ending TakeEnd(std::string& text) {
    if (text.empty() || text.back() != '\n')
        return text.find(EndMark) == std::string::npos ? Ending::None : Ending::Damaged;
    size_t start = text.rfind('\n', text.size() - 2);
    start = start == std::string::npos ? 0 : start + 1;
    if (text.compare(start, std::string::npos, SmallFileEnd(text.substr(0, start))) == 0) {
        text.resize(start);
        return Ending::Whole;
    }
    return text.find(EndMark) == std::string::npos ? Ending::None : Ending::Damaged;
}

// Whether the file at path holds whole contents; they are in bytes then.
bool ReadWholeContents(const std::string& path, std::string& bytes) {
    return ReadWhole(path, bytes) == 0 && TakeEnd(bytes) == Ending::Whole;
}

bool Exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// Removes the file at path so that a cut leaves it whole or emptied, then
// flushes its folder.
int Remove(const std::string& path) {
    if (!Exists(path))
        return 0;
    if (RemoveEmptied(AT_FDCWD, path.c_str()) != 0)
        return -1;
    return FlushRenameOf(path.c_str());
}

// Writes text under the free name path: written to PATH.tmp, flushed,
// renamed without replacing, flushed again.
int WriteFresh(const std::string& path, const std::string& tmp, const std::string& text) {
    int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return -1;
    int result = WriteAllAt(fd, 0, text) == 0 && fsync(fd) == 0 ? 0 : -1;
    int error = errno;
    if (close(fd) != 0 && result == 0) {
        result = -1;
        error = errno;
    }
    if (result == 0 && RenameWithoutReplacing(tmp.c_str(), path.c_str()) != 0) {
        result = -1;
        error = errno;
    }
    if (result != 0) {
        unlink(tmp.c_str());
        errno = error;
        return -1;
    }
    return FlushRenameOf(path.c_str());
}

} // namespace

std::string SmallFileEnd(const std::string& bytes) {
    char line[64];
    snprintf(line, sizeof line, "%s%zu %016" PRIx64 "\n", EndMark, bytes.size(), Fnv(bytes));
    return line;
}

int ReplaceSmallFile(const std::string& path, const std::string& bytes) {
    std::string next = path + ".new", tmp = path + ".tmp";
    std::string text = bytes + SmallFileEnd(bytes);
    std::string held;
    if (Exists(next)) {
        if (ReadWholeContents(next, held)) {
            // A cut left the contents under PATH.new only: they stand in for
            // the old ones while PATH is written.
            if (Remove(path) != 0)
                return -1;
        } else if (Remove(next) != 0) {
            return -1;
        }
    }
    if (!Exists(next)) {
        // The new contents beside the old ones, then the old ones gone.
        if (WriteFresh(next, tmp, text) != 0 || Remove(path) != 0)
            return -1;
    }
    // PATH.new holds whole contents and PATH is free.
    if (WriteFresh(path, tmp, text) != 0)
        return -1;
    return Remove(next);
}

int RemoveSmallFile(const std::string& path) {
    std::string next = path + ".new";
    if (Remove(next) != 0)
        return -1;
    unlink((path + ".tmp").c_str());
    return Remove(path);
}

int ReadSmallFile(const std::string& path, std::string& bytes) {
    if (ReadWholeContents(path + ".new", bytes))
        return 0;
    int error = ReadWhole(path, bytes);
    if (error != 0) {
        bytes.clear();
        return error;
    }
    Ending ending = TakeEnd(bytes);
    if (ending == Ending::Damaged) {
        bytes.clear();
        return EIO;
    }
    if (bytes.size() > SmallFileLimit) {
        bytes.clear();
        return EFBIG;
    }
    return 0;
}

#pragma once

#include "engine/journal.h"
#include "fs/kernel.h"
#include "fs/slot_file.h"
#include "fs/small_file.h"

#include <dirent.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

// Installs kernel calls for the file operations while the object lives.
class ScopedKernelCalls {
  public:
    explicit ScopedKernelCalls(const KernelCalls& calls) { SetKernelCalls(calls); }
    ~ScopedKernelCalls() { ResetKernelCalls(); }
    ScopedKernelCalls(const ScopedKernelCalls&) = delete;
    ScopedKernelCalls& operator=(const ScopedKernelCalls&) = delete;
};

// The path a descriptor was opened with, as /proc tells it.
inline std::string PathOf(int fd) {
    char path[4096];
    ssize_t n = readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), path, sizeof path);
    return n > 0 ? std::string(path, static_cast<size_t>(n)) : "";
}

// True when fd is the copies' journal folder or something in it: the
// journal's own flushes are not those of the copy a test watches.
inline bool InJournalFolder(int fd) {
    const std::string& folder = JournalFolder();
    return !folder.empty() && PathOf(fd).compare(0, folder.size(), folder) == 0;
}

// True when path is in the copies' journal folder: the journal's own renames.
inline bool InJournalFolder(const char* path) {
    const std::string& folder = JournalFolder();
    return !folder.empty() && std::string(path).compare(0, folder.size() + 1, folder + "/") == 0;
}

// True when fd is the journal's own file: its flush ends each write of it.
inline bool IsJournal(int fd) {
    return !JournalFolder().empty() && PathOf(fd) == JournalFolder() + "/" + JournalName;
}

// The records in the journal's file as the next command would find them,
// also in a journal as an older travok wrote it.
inline std::vector<JournalRecord> JournalRecordsNow() {
    SlotFile file{JournalFolder() + "/" + JournalName};
    std::string text;
    if (ReadSlotFile(file, text) != 0)
        ReadSmallFile(file.path, text);
    return ParseJournal(text);
}

// What the journal's folder holds besides the journal, and how many records
// the journal holds: empty when nothing is left to clean up.
inline std::string LeftInJournalFolder() {
    std::string left;
    if (DIR* dir = opendir(JournalFolder().c_str())) {
        while (struct dirent* entry = readdir(dir))
            if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0 &&
                entry->d_name != std::string(JournalName))
                left += std::string(entry->d_name) + " ";
        closedir(dir);
    }
    if (size_t records = JournalRecordsNow().size())
        left += std::to_string(records) + " records";
    return left;
}

// Kernel calls whose second flush of a file system for a copy fails with
// EIO: its flush after its rename, once the entry has its final name.
inline KernelCalls SecondFlushFails() {
    static int flushes;
    flushes = 0;
    KernelCalls calls = {};
    calls.flushFileSystem = [](int fd) {
        if (!InJournalFolder(fd) && ++flushes == 2) {
            errno = EIO;
            return -1;
        }
        return KernelFlushFileSystem(fd);
    };
    return calls;
}

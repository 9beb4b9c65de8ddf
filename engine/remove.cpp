#include "engine/remove.h"

#include "engine/walk.h"
#include "fs/paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// A directory is opened without following a symbolic link, so a link put in
// its place during the walk is removed as a link, never walked into.
constexpr int DirectoryFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Gives the directory at/name its owner's rights, where it lacks them.
void MakeOwnersOwn(int at, const std::string& name) {
    struct stat st;
    if (fstatat(at, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode) &&
        (st.st_mode & S_IRWXU) != S_IRWXU)
        fchmodat(at, name.c_str(), (st.st_mode & 07777) | S_IRWXU, 0);
}

// What becomes of an entry the caller's question is asked for.
enum class Verdict { Goes, Stays, Gone, Unknown };

// Asks mayRemove about the entry name in the directory at, path relative to
// the removal's directory, with its own status; without the question
// everything goes. error is set when the status cannot be read.
Verdict Judge(const MayRemove& mayRemove, int at, const std::string& name, const std::string& path,
              int& error) {
    if (!mayRemove)
        return Verdict::Goes;
    struct stat st;
    if (fstatat(at, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        error = errno;
        return error == ENOENT ? Verdict::Gone : Verdict::Unknown;
    }
    return mayRemove(path, st) ? Verdict::Goes : Verdict::Stays;
}

} // namespace

Failure RemoveTree(const std::string& directory, const std::string& name, const Observer& observer,
                   Removal removal, const MayRemove& mayRemove) {
    if (!GoOn(observer))
        return Fail(FailureKind::Stopped, directory);
    // Only passed through: like a path, O_PATH needs no right to read it.
    Fd base(open(directory.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!base)
        return WalkFailure(directory, errno);
    std::string full = directory + "/" + name;
    std::string top = StatusPath(name);
    struct stat st;
    if (fstatat(base.get(), top.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return Fail(FailureKind::Status, full, "", errno);
    if (!S_ISDIR(st.st_mode)) {
        if (mayRemove && !mayRemove(top, st))
            return {};
        // Whatever it is, a link, a FIFO, a socket or a device node goes as a name.
        if (unlinkat(base.get(), top.c_str(), 0) != 0)
            return Fail(FailureKind::Unlink, full, "", errno);
        return {};
    }

    bool makeWritable = removal == Removal::MakeWritable;
    if (makeWritable)
        MakeOwnersOwn(base.get(), top);
    Levels levels;
    if (int error = EnterLevel(levels, base.get(), top, DirectoryFlags, true))
        return WalkFailure(top, error);
    // levels[0] to levels[staying - 1] stay, with something in them that
    // stays. A directory is asked about as it is entered, and walked all the
    // same: what in it may go, goes.
    size_t staying = 0;
    int error = 0;
    Verdict verdict = Judge(mayRemove, levels.back().fd.get(), ".", top, error);
    if (verdict == Verdict::Unknown)
        return WalkFailure(top, error);
    if (verdict == Verdict::Stays)
        staying = 1;
    while (!levels.empty()) {
        Level& here = levels.back();
        if (here.next < here.entries.size()) {
            const char* entry = here.entries[here.next++];
            if (strcmp(entry, "../") == 0)
                continue;
            if (!GoOn(observer))
                return Fail(FailureKind::Stopped, directory);
            std::string child = StatusPath(entry);
            // Built only for the question: a deep tree's paths are long.
            std::string path = mayRemove ? PathBelow(levels, child) : std::string();
            int at = here.fd.get();
            if (IsDirectoryEntry(entry)) {
                if (makeWritable)
                    MakeOwnersOwn(at, child);
                error = EnterLevel(levels, at, child, DirectoryFlags, true);
                if (error == 0) {
                    verdict = Judge(mayRemove, levels.back().fd.get(), ".", path, error);
                    if (verdict == Verdict::Unknown)
                        return WalkFailure(LevelPath(levels, levels.size()), error);
                    if (verdict == Verdict::Stays)
                        staying = levels.size();
                    continue;
                }
                // No longer a directory (a link was put there): removed as what it is now.
                if (error != ENOTDIR && error != ELOOP)
                    return WalkFailure(PathBelow(levels, child), error);
            }
            verdict = Judge(mayRemove, at, child, path, error);
            if (verdict == Verdict::Unknown)
                return WalkFailure(PathBelow(levels, child), error);
            if (verdict == Verdict::Stays)
                staying = levels.size();
            if (verdict != Verdict::Goes)
                continue;
            if (unlinkat(at, child.c_str(), 0) != 0)
                return WalkFailure(PathBelow(levels, child), errno);
            continue;
        }
        // Everything below it is gone: the directory itself, from the one above.
        int above = base.get();
        if (levels.size() > 1) {
            size_t parent = levels.size() - 2;
            if ((error = ReopenLevel(levels, parent, base.get(), DirectoryFlags)) != 0)
                return WalkFailure(LevelPath(levels, parent + 1), error);
            above = levels[parent].fd.get();
        }
        std::string done = levels.back().name;
        levels.pop_back();
        if (staying > levels.size()) {
            staying = levels.size();
            continue;
        }
        if (unlinkat(above, done.c_str(), AT_REMOVEDIR) != 0)
            return WalkFailure(PathBelow(levels, done), errno);
    }
    return {};
}

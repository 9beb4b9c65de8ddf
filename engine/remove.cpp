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

// Asks mayRemove about the entry at path (relative to the removal's
// directory) with its own status st, or statusError when that could not be
// read; without the question everything goes.
Verdict Judge(const MayRemove& mayRemove, const std::string& path, const struct stat& st,
              int statusError) {
    if (!mayRemove)
        return Verdict::Goes;
    if (statusError != 0)
        return statusError == ENOENT ? Verdict::Gone : Verdict::Unknown;
    return mayRemove(path, st) ? Verdict::Goes : Verdict::Stays;
}

// Removes each entry as it is visited and each directory as it is left,
// unless the caller's question keeps it or something in it.
class RemoveVisitor : public TreeVisitor {
  public:
    RemoveVisitor(bool makeWritable, const MayRemove& mayRemove)
        : makeWritable(makeWritable), mayRemove(mayRemove) {}

    Next Entered(Levels& levels, const WalkEntry*) override {
        // Asked with the status of the directory entered, not of the name.
        struct stat st = {};
        int error = mayRemove && fstat(levels.back().fd.get(), &st) != 0 ? errno : 0;
        std::string path = mayRemove ? LevelPath(levels, levels.size()) : std::string();
        Verdict verdict = Judge(mayRemove, path, st, error);
        if (verdict == Verdict::Unknown)
            return End(WalkFailure(LevelPath(levels, levels.size()), error));
        if (verdict == Verdict::Stays)
            staying = levels.size();
        return Next::Go;
    }

    Next Visit(Levels& levels, const WalkEntry& entry) override {
        if (IsDirectoryEntry(entry.listed)) {
            if (makeWritable)
                MakeOwnersOwn(levels.back().fd.get(), entry.name);
            return Next::Enter;
        }
        return RemoveName(levels, entry);
    }

    Next NotEntered(Levels& levels, const WalkEntry& entry, int error) override {
        if (levels.empty())
            return End(WalkFailure(entry.name, error));
        // No longer a directory (a link was put there): removed as what it is now.
        if (error != ENOTDIR && error != ELOOP)
            return End(WalkFailure(PathBelow(levels, entry.name), error));
        WalkEntry now = entry;
        now.statusError =
            fstatat(levels.back().fd.get(), entry.name.c_str(), &now.st, AT_SYMLINK_NOFOLLOW) == 0
                ? 0
                : errno;
        return RemoveName(levels, now);
    }

    // Everything below it is gone: the directory itself, from the one above.
    Next Left(Levels& levels, Level& left, int above) override {
        left.fd.reset();
        if (staying > levels.size()) {
            staying = levels.size();
            return Next::Go;
        }
        if (unlinkat(above, left.name.c_str(), AT_REMOVEDIR) != 0)
            return End(WalkFailure(PathBelow(levels, left.name), errno));
        return Next::Go;
    }

    Next LostWayUp(const std::string& path, int error) override {
        return End(WalkFailure(path, error));
    }

  private:
    // Removes the entry as a name, unless the question, asked with the
    // entry's status, keeps it.
    Next RemoveName(Levels& levels, const WalkEntry& entry) {
        int at = levels.back().fd.get();
        std::string path = mayRemove ? PathBelow(levels, entry.name) : std::string();
        Verdict verdict = Judge(mayRemove, path, entry.st, entry.statusError);
        if (verdict == Verdict::Unknown)
            return End(WalkFailure(PathBelow(levels, entry.name), entry.statusError));
        if (verdict == Verdict::Stays)
            staying = levels.size();
        if (verdict != Verdict::Goes)
            return Next::Go;
        if (unlinkat(at, entry.name.c_str(), 0) != 0)
            return End(WalkFailure(PathBelow(levels, entry.name), errno));
        return Next::Go;
    }

    bool makeWritable;
    const MayRemove& mayRemove;
    // levels[0] to levels[staying - 1] stay, with something in them that
    // stays. A directory is asked about as it is entered, and walked all the
    // same: what in it may go, goes.
    size_t staying = 0;
};

} // namespace

Failure RemoveTree(const std::string& directory, const std::string& name, const Observer& observer,
                   Removal removal, const MayRemove& mayRemove) {
    if (!GoOn(observer))
        return Fail(FailureKind::Stopped, directory);
    Fd base = OpenPassage(directory);
    if (!base)
        return WalkFailure(directory, errno);
    std::string full = directory + "/" + name;
    std::string top = EntryName(name);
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

    if (removal == Removal::MakeWritable)
        MakeOwnersOwn(base.get(), top);
    RemoveVisitor visitor(removal == Removal::MakeWritable, mayRemove);
    return WalkTree({base.get(), top, DirectoryFlags, false, directory}, visitor, observer);
}

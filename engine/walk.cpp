/*
 * Walks a directory tree depth first without recursion: a stack of levels holds each folder's
 * listing and position, and a visitor decides at each entry whether to go in, pass on or end.
 * Folders are opened relative to descriptors, not by full path, and descriptors far up are closed
 * to bound their number. Each level therefore records its device and inode, which prove on the way
 * back up that a reopened folder is the same one. The same identity test finds loops and tells
 * whether a destination lies inside a folder.
 */
#include "engine/walk.h"

#include "fs/paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// Closes the descriptors of the levels farthest up while more than
// OpenLevels are open; the deepest level always keeps its own.
void BoundOpenLevels(Levels& levels) {
    size_t open = 0;
    for (const Level& level : levels)
        open += level.fd ? 1 : 0;
    // Stopping before the last level keeps the descriptor the walk is reading through. Were the
    // limit 3 with five levels open, the first two would be closed.
    for (size_t i = 0; open > OpenLevels && i + 1 < levels.size(); i++) {
        if (levels[i].fd) {
            levels[i].fd.reset();
            open--;
        }
    }
}

// Inode numbers are unique only within one device, so both must match.
bool IsLevel(const Level& level, const struct stat& st) {
    return level.device == st.st_dev && level.inode == st.st_ino;
}

} // namespace

void Fd::reset(int fd) {
    if (fd_ >= 0)
        close(fd_);
    fd_ = fd;
}

namespace {

// openat; O_NOATIME, which only the owner (or root) may ask for, is dropped
// where it is refused.
int OpenDirectory(int at, const char* name, int flags) {
    int fd = openat(at, name, flags);
    if (fd < 0 && errno == EPERM && (flags & O_NOATIME))
        fd = openat(at, name, flags & ~O_NOATIME);
    return fd;
}

} // namespace

// The level joins the stack only after opening, status and listing have all succeeded, so an error
// returned here leaves levels as it was.
int EnterLevel(Levels& levels, int at, const std::string& name, int flags, bool list) {
    Level level;
    level.name = name;
    level.fd.reset(OpenDirectory(at, name.c_str(), flags));
    struct stat st;
    if (!level.fd || fstat(level.fd.get(), &st) != 0)
        return errno;
    level.device = st.st_dev;
    level.inode = st.st_ino;
    if (list)
        if (int error = ListDirectoryAt(level.fd.get(), level.entries))
            return error;
    levels.push_back(std::move(level));
    BoundOpenLevels(levels);
    return 0;
}

int ReopenLevel(Levels& levels, size_t i, int base, int flags) {
    Level& level = levels[i];
    if (level.fd)
        return 0;
    struct stat st;
    // The cheap way is ".." from the open child. Its identity is checked because a child entered
    // through a symbolic link has its real parent there, not the level it was entered from.
    if (i + 1 < levels.size() && levels[i + 1].fd) {
        Fd up(openat(levels[i + 1].fd.get(), "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (up && fstat(up.get(), &st) == 0 && IsLevel(level, st)) {
            level.fd = std::move(up);
            BoundOpenLevels(levels);
            return 0;
        }
    }
    // Reached through a symbolic link, or moved meanwhile: down by the names.
    size_t from = i;
    // Finds the nearest open level above, or stops at 0, which starts from base. With level 0 open
    // and 1 and 2 closed, i = 2 gives from = 1: level 1 is opened from level 0, then level 2 from
    // level 1.
    while (from > 0 && !levels[from - 1].fd)
        from--;
    Fd at;
    for (size_t k = from; k <= i; k++) {
        int parent = k == 0 ? base : k == from ? levels[k - 1].fd.get() : at.get();
        Fd next(OpenDirectory(parent, levels[k].name.c_str(), flags));
        if (!next || fstat(next.get(), &st) != 0)
            return errno;
        // Another folder now bears the name; going on in it would apply the old listing to the
        // wrong place.
        if (!IsLevel(levels[k], st))
            return ENOENT;
        at = std::move(next);
    }
    // Only the level asked for keeps its descriptor; those passed through on the way down stay
    // closed.
    level.fd = std::move(at);
    BoundOpenLevels(levels);
    return 0;
}

// Joins the first count names, stopping at the stack's end: "a", "b", "c" with count 2 give "a/b".
std::string LevelPath(const Levels& levels, size_t count) {
    std::string path;
    for (size_t k = 0; k < count && k < levels.size(); k++)
        path += (k > 0 ? "/" : "") + levels[k].name;
    return path;
}

std::string PathBelow(const Levels& levels, const std::string& name) {
    std::string path = LevelPath(levels, levels.size());
    return path.empty() ? name : path + "/" + name;
}

// Returns levels.size() when no level matches, so a result below that means the folder is already
// being walked.
size_t LevelOf(const Levels& levels, const struct stat& st) {
    size_t k = 0;
    while (k < levels.size() && !IsLevel(levels[k], st))
        k++;
    return k;
}

Fd OpenPassage(const std::string& path) {
    // O_PATH needs no read permission on the folder itself; the descriptor serves as a starting
    // point for openat and fstat but cannot list.
    return Fd(open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
}

Failure OpenPanes(const std::string& sourceDirectory, const std::string& destinationDirectory,
                  Fd& from, Fd& into) {
    if (!(from = OpenPassage(sourceDirectory)))
        return WalkFailure(sourceDirectory, errno);
    if (!(into = OpenPassage(destinationDirectory)))
        return WalkFailure(destinationDirectory, errno);
    return {};
}

Next TreeVisitor::Entered(Levels&, const WalkEntry*) {
    return Next::Go;
}

Next TreeVisitor::Left(Levels&, Level&, int) {
    return Next::Go;
}

namespace {

// The top as an entry of the base, for NotEntered.
WalkEntry TopEntry(const std::string& top) {
    // listed points into top's own characters, so top must outlive the entry.
    WalkEntry entry;
    entry.listed = top.c_str();
    entry.name = top;
    return entry;
}

} // namespace

Failure WalkTree(const WalkPlace& place, TreeVisitor& visitor, const Observer& observer) {
    Levels levels;
    auto ended = [&](Next next) { return next == Next::End; };
    if (int error = EnterLevel(levels, place.base, place.top, place.flags, true)) {
        // The answer is ignored because without its top the walk ends either way.
        visitor.NotEntered(levels, TopEntry(place.top), error);
        return visitor.failure;
    }
    if (ended(visitor.Entered(levels, nullptr)))
        return visitor.failure;
    while (!levels.empty()) {
        // Taken afresh each round, since entering or leaving a level changes the vector and may
        // invalidate the reference.
        Level& here = levels.back();
        if (here.next >= here.entries.size()) {
            int above = place.base;
            if (levels.size() > 1) {
                size_t parent = levels.size() - 2;
                // The parent must be reopened before the pop, while the child's descriptor can
                // still lead up to it.
                if (int error = ReopenLevel(levels, parent, place.base, place.flags)) {
                    visitor.LostWayUp(LevelPath(levels, parent + 1), error);
                    return visitor.failure;
                }
                above = levels[parent].fd.get();
            }
            // Moved off the stack first, so that Left sees levels ending at the parent while the
            // finished level is still at hand.
            Level left = std::move(levels.back());
            levels.pop_back();
            if (ended(visitor.Left(levels, left, above)))
                return visitor.failure;
            continue;
        }
        WalkEntry entry;
        // Advanced before the visit, so every continue below moves on to the following entry.
        entry.index = here.next++;
        entry.listed = here.entries[entry.index];
        if (strcmp(entry.listed, "../") == 0)
            continue;
        // Asked before each entry's status is read. A stop returns at once, without Left for the
        // levels still open.
        if (!GoOn(observer))
            return Fail(FailureKind::Stopped, place.stopPath);
        entry.name = EntryName(entry.listed);
        int at = here.fd.get();
        // A failed status does not end the walk; the visitor gets the error with the entry and
        // decides.
        if (fstatat(at, entry.name.c_str(), &entry.st, place.follow ? 0 : AT_SYMLINK_NOFOLLOW) != 0)
            entry.statusError = errno;
        // Entering a folder that is already a level, as a followed link to a parent would, could
        // go round without end. The visitor can tell by onTheWay being below levels.size().
        entry.onTheWay = entry.statusError == 0 && S_ISDIR(entry.st.st_mode)
                             ? LevelOf(levels, entry.st)
                             : levels.size();
        Next next = visitor.Visit(levels, entry);
        if (ended(next))
            return visitor.failure;
        if (next != Next::Enter)
            continue;
        if (int error = EnterLevel(levels, at, entry.name, place.flags, true)) {
            // Unless the visitor ends the walk, a folder that cannot be entered is passed over and
            // its siblings still follow.
            if (ended(visitor.NotEntered(levels, entry, error)))
                return visitor.failure;
            continue;
        }
        if (ended(visitor.Entered(levels, &entry)))
            return visitor.failure;
    }
    return visitor.failure;
}

namespace {

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

} // namespace

// Climbs from path by ".." and compares identities, so links and different spellings of a path do
// not matter. For dir /a and path /a/b/c it looks at c, b, then a, and matches; a path equal to
// dir matches at once.
int IsAncestorOrSelf(const struct stat& dir, const std::string& path, bool& is) {
    is = false;
    Fd at = OpenPassage(path);
    struct stat here;
    if (!at || fstat(at.get(), &here) != 0)
        return errno;
    for (;;) {
        if (SameFile(here, dir)) {
            is = true;
            return 0;
        }
        Fd parent(openat(at.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
        struct stat up;
        if (!parent || fstat(parent.get(), &up) != 0)
            return errno;
        // At the root ".." leads back to the root itself, which ends the climb with no match.
        if (SameFile(up, here))
            return 0;
        at = std::move(parent);
        here = up;
    }
}

Failure CheckNotIntoItself(const struct stat& st, const std::string& destination,
                           const std::string& source, const std::string& into) {
    // Set by IsAncestorOrSelf before anything in it can fail.
    bool is;
    if (int error = IsAncestorOrSelf(st, destination, is))
        return WalkFailure(destination, error);
    if (is)
        return Fail(FailureKind::IntoItself, source, into);
    return {};
}

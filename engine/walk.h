#pragma once

// A tree is walked through directory descriptors, one level per directory
// from the selected one down: every call names an entry relative to the
// descriptor of its directory (openat, fstatat, unlinkat, mkdirat), so the
// depth of a tree is bounded neither by PathMax nor by the process's working
// directory, and the walk loops instead of recursing. Only the deepest
// OpenLevels levels keep their descriptors; a level above them is opened
// again, through ".." of the level below it, when the walk climbs back to it.

#include "engine/operation.h"
#include "fs/listing.h"

#include <sys/stat.h>
#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

// An open file descriptor, closed when it goes unless released first.
class Fd {
  public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() { reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    Fd(Fd&& other) : fd_(other.release()) {}
    Fd& operator=(Fd&& other) {
        std::swap(fd_, other.fd_);
        return *this;
    }

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    int release() { return std::exchange(fd_, -1); }
    void reset(int fd = -1);

  private:
    int fd_;
};

// At most this many levels of one walk hold a descriptor.
constexpr size_t OpenLevels = 32;

// One directory on the way down.
struct Level {
    std::string name; // in the directory above
    dev_t device = 0;
    ino_t inode = 0;
    Fd fd;             // closed while the walk is far below
    EntryList entries; // empty unless listed
    size_t next = 0;   // the entry to visit next
};
using Levels = std::vector<Level>;

// Opens the directory name in the directory at with the open flags, lists it
// when list is set, and adds it as the deepest level. Returns 0, or the error
// number of what failed; nothing is added then.
int EnterLevel(Levels& levels, int at, const std::string& name, int flags, bool list);

// Gives level i its descriptor again if it was closed: through ".." of level
// i + 1 when that leads to the same directory, otherwise down by the names
// from the nearest level above with a descriptor, or from base, the
// directory above level 0. Returns 0, or the error number (ENOENT when the
// directory on the way is no longer the one the walk came through).
int ReopenLevel(Levels& levels, size_t i, int base, int flags);

// The first count levels' names joined with "/", and that followed by name:
// paths relative to the directory above level 0.
std::string LevelPath(const Levels& levels, size_t count);
std::string PathBelow(const Levels& levels, const std::string& name);

// The index of the level that is the directory st describes: one already on
// the way down. levels.size() when there is none.
size_t LevelOf(const Levels& levels, const struct stat& st);

// One entry of the deepest level, as the walk hands it to a visitor.
struct WalkEntry {
    const char* listed = nullptr; // as listed: a directory's name ends in a slash
    std::string name;             // without it
    size_t index = 0;             // in the level's entries
    struct stat st = {};          // its status, a link followed where the walk follows links
    int statusError = 0;          // why the status could not be read, or 0
    size_t onTheWay = 0;          // for a directory already on the way down, its level;
                                  // otherwise the number of levels
};

// What the walk does after a visitor's answer: go on, walk into the
// directory just visited, or end (with the visitor's failure, if it set one).
enum class Next { Go, Enter, End };

// A job done on a tree by WalkTree: the walk owns the levels, their
// descriptors and the way back up, skips "../", asks the observer before
// each entry and reads each entry's status; the visitor decides.
class TreeVisitor {
  public:
    virtual ~TreeVisitor() = default;
    // A directory was entered and listed: levels.back(). from is its entry
    // in the level above, null for the top.
    virtual Next Entered(Levels& levels, const WalkEntry* from);
    // An entry of levels.back(). Enter is taken only for a directory.
    virtual Next Visit(Levels& levels, const WalkEntry& entry) = 0;
    // The directory entry (the top, with levels empty) could not be opened
    // or listed, for the reason error.
    virtual Next NotEntered(Levels& levels, const WalkEntry& entry, int error) = 0;
    // Everything in left has been visited and it is no longer a level; the
    // directory that holds it is open as above (the base for the top).
    virtual Next Left(Levels& levels, Level& left, int above);
    // The directory at path (relative to the base) could not be opened
    // again on the way back up.
    virtual Next LostWayUp(const std::string& path, int error) = 0;

    Failure failure; // what ended the walk, if anything did

  protected:
    // Ends the walk with why.
    Next End(const Failure& why) {
        failure = why;
        return Next::End;
    }
};

// A descriptor of the directory at path that only passes through it, as a
// pane's folder is: like a path, O_PATH needs no right to read it.
Fd OpenPassage(const std::string& path);
// Both panes' folders so, or the walk failure of the first that cannot be.
Failure OpenPanes(const std::string& sourceDirectory, const std::string& destinationDirectory,
                  Fd& from, Fd& into);

// Where a walk goes: the directory top in the directory base, opened with
// flags; the entries' statuses follow symbolic links when follow is set. A
// stop the observer asks for ends it with FailureKind::Stopped and stopPath.
struct WalkPlace {
    int base;
    std::string top;
    int flags;
    bool follow;
    std::string stopPath;
};

// Walks the tree depth first, each directory's entries in their listed
// order: a directory is entered when its visit says so, visited entry by
// entry, and left. Returns the visitor's failure, Stopped, or none.
Failure WalkTree(const WalkPlace& place, TreeVisitor& visitor, const Observer& observer);

// Whether the directory dir is the directory at path or one of its
// ancestors, going up through ".." to the root: 0 with is set, or the error
// number of what could not be opened or read on the way, when it cannot tell.
int IsAncestorOrSelf(const struct stat& dir, const std::string& path, bool& is);

// Refuses to copy the directory whose status is st into destination when
// that is the directory itself or lies below it, and when that cannot be
// told: the copy would nest into itself until the card is full. source and
// into name the two in the refusal.
Failure CheckNotIntoItself(const struct stat& st, const std::string& destination,
                           const std::string& source, const std::string& into);

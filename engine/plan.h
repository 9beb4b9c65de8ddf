#pragma once

// A copy is planned before it writes anything: one walk over each entry
// adds up what the whole job copies and needs, and finds what refuses it, in
// the order a person meets the reasons: a name the target has, an entry
// that cannot be read, what FAT cannot hold, too little room, a directory
// copied into itself. The copy's own walk then only copies.

#include "engine/operation.h"

#include <sys/stat.h>

#include <string>
#include <vector>

// What a copy does with a name the target already has: refuses the whole
// job, or updates it (walks a folder present in both, replaces a file that is
// not the same and not newer in the target, and copies what is missing).
enum class TakenName { Refuse, Update };

struct CopyOptions {
    TakenName taken = TakenName::Refuse;
    // A move: an entry on the target's own file system is renamed, and
    // neither counts nor is checked.
    bool moving = false;
};

// What an update writes: an entry missing in the target, copied as a copy
// makes it, or a file of the target replaced by the source's.
enum class UpdateStep { New, Replace };

struct UpdateAction {
    size_t entry;          // the index of the job's name it lies in
    std::string directory; // below both panes' directories ("" for the panes' own)
    std::string name;      // in it, without a slash
    UpdateStep step;
    unsigned long long files;  // the regular files it writes
    long long targetSize = -1; // of the file a replacement replaces
    // The rest of what the plan saw of that file, which is replaced only
    // while it is still the one seen: its inode and modification time.
    ino_t targetInode = 0;
    struct timespec targetTime = {};
    unsigned long long bytes = 0; // of the regular files it writes
};

// The whole job: its regular files, their bytes, and the space they take on
// the target at its block size. An update counts only what it writes (new
// files and replacements at their full size, since the old file stays until
// the new one is complete), lists it in actions in the order of the walk,
// and counts the files it leaves: the same in both, or newer in the target.
struct CopyPlan {
    unsigned long long files = 0;
    unsigned long long bytes = 0;
    unsigned long long needed = 0;
    unsigned long long same = 0;
    unsigned long long kept = 0;
    std::vector<UpdateAction> actions;
    // The names the job copies, in their order: all but those a move renames.
    std::vector<std::string> copies;
};

// How an update treats a file present in both: a target later than the
// source by more than precision nanoseconds (the target file system's
// precision of times) was changed since and is kept; equal sizes and times
// within precision are the same; anything else is replaced.
enum class Verdict { Same, Kept, Replace };
Verdict CompareForUpdate(const struct stat& source, const struct stat& target, long long precision);

// The precision of a file system's modification times, in nanoseconds: 2 s
// on FAT, 1 ns where it keeps them.
long long TimePrecision(long fileSystemType);

// The kind of failure TypeClash gives for the pair, or FailureKind::None.
FailureKind ClashKind(const struct stat& source, const struct stat& target);

// The failure an update meets where the source's entry, whose status (a link
// followed) is source, has a name taken in the target by an entry of another
// type (target, a link not followed): a file where the source is a folder,
// the reverse, or a link. path names the target's entry. None otherwise.
Failure TypeClash(const struct stat& source, const struct stat& target, const std::string& path);

// Whether a copy was planned already, so that it does not plan again.
enum class Planned { No, Yes };

// The first of the names (entries of sourceDirectory) whose name
// destinationDirectory has taken with an entry of another type, as
// TypeClash says; none when there is no such name. A source that cannot be
// read is passed over: the plan says so.
Failure CheckTakenTypes(const std::string& destinationDirectory, const std::string& sourceDirectory,
                        const std::vector<std::string>& names);

// Plans copies of the names (entries of sourceDirectory, a directory's
// with its slash) into destinationDirectory: fills plan, and tells the
// observer's planned once. Returns the first refusal, or a stop the
// observer asked for (it is asked before each entry of the walk); none when
// the job may go. An update walks each source folder with the target's
// beside it and refuses, before anything is written, a name taken by an
// entry of another type and an entry of the source that cannot be read.
Failure PlanCopy(const std::string& destinationDirectory, const std::string& sourceDirectory,
                 const std::vector<std::string>& names, const CopyOptions& options,
                 const Observer& observer, CopyPlan& plan);

// The bytes a copy of the entry name in the directory from (whose status, a
// link followed, is st) takes on a file system of fragments of size unit:
// every regular file below it, a link followed as the copy follows it, at its
// full size rounded up to whole fragments. Directories and nodes count
// nothing. An entry that cannot be listed or read counts nothing either: the
// copy reports it. Asks the observer before every entry and ends with stopped
// set when it says stop.
struct SpaceNeed {
    unsigned long long bytes = 0;
    bool stopped = false;
};
SpaceNeed NeededSpace(int from, const std::string& name, const struct stat& st,
                      unsigned long long unit, const Observer& observer);

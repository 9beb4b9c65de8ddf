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

// What a copy does with a name the target already has.
enum class TakenName { Refuse };

struct CopyOptions {
    TakenName taken = TakenName::Refuse;
    // A move: an entry on the target's own file system is renamed, and
    // neither counts nor is checked.
    bool moving = false;
};

// The whole job: its regular files, their bytes, and the space they take on
// the target at its block size.
struct CopyPlan {
    unsigned long long files = 0;
    unsigned long long bytes = 0;
    unsigned long long needed = 0;
    // The names the job copies, in their order: all but those a move renames.
    std::vector<std::string> copies;
};

// Whether a copy was planned already, so that it does not plan again.
enum class Planned { No, Yes };

// Plans copies of the names (entries of sourceDirectory, a directory's
// with its slash) into destinationDirectory: fills plan, and tells the
// observer's planned once. Returns the first refusal, or a stop the
// observer asked for (it is asked before each entry of the walk); none when
// the job may go.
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

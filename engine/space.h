#pragma once

#include "engine/operation.h"

#include <sys/stat.h>

#include <string>
#include <vector>

// The bytes a copy of the entry name in the directory from (whose status, a
// link followed, is st) takes on the file system of the directory into:
// every regular file below it, a link followed as the copy follows it, at its
// full size rounded up to whole fragments of size unit. Directories and nodes
// count nothing. An entry that cannot be listed or read counts nothing either:
// the copy reports it. Asks the observer before every entry and ends with
// stopped set when it says stop.
struct SpaceNeed {
    unsigned long long bytes = 0;
    bool stopped = false;
};
SpaceNeed NeededSpace(int from, const std::string& name, const struct stat& st,
                      unsigned long long unit, const Observer& observer);

// Compares what NeededSpace finds with the space free to an unprivileged
// writer on the file system of into (f_bavail fragments of f_frsize bytes),
// before anything of the copy is written. Returns FailureKind::NoSpace with
// both figures when it does not fit, FailureKind::Stopped on a stop, and no
// failure when it fits or the file system does not tell its free space.
Failure CheckSpace(int into, int from, const std::string& name, const struct stat& st,
                   const Observer& observer);

// The same for a batch: what copies of all the names in sourceDirectory need
// together, against what destinationDirectory's file system has free. With
// acrossOnly (a batch of moves), only the entries on another file system than
// the destination count, the others being renamed.
Failure CheckBatchSpace(const std::string& destinationDirectory, const std::string& sourceDirectory,
                        const std::vector<std::string>& names, bool acrossOnly,
                        const Observer& observer);

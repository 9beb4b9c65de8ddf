#pragma once

#include "engine/operation.h"

#include <sys/stat.h>

#include <functional>
#include <string>

// Removes directory/name: anything but a directory as a name (a symbolic
// link itself, never what it points to; a FIFO, socket or device node without
// opening it), a directory after everything below it, depth first, through
// descriptors (see engine/walk.h). Stops at the first failure and returns it,
// inside the tree as FailureKind::Walk with the path relative to directory;
// what was removed until then stays removed.
//
// A copy's own working entry is removed with Removal::MakeWritable: each of
// its directories is first given its owner's rights (u+rwx), so that one
// whose mode shuts its owner out cannot keep it from going.
//
// Given mayRemove, an entry goes only when it answers true for the entry's
// path (relative to directory) and its own status (a directory's as it is
// entered). One it refuses stays, and so does every directory above it; a
// directory refused is walked all the same, and what in it may go goes. An
// entry that vanished meanwhile is passed over. What stays is no failure:
// mayRemove was told of it.
enum class Removal { AsItIs, MakeWritable };
using MayRemove = std::function<bool(const std::string& path, const struct stat& st)>;
Failure RemoveTree(const std::string& directory, const std::string& name, const Observer& observer,
                   Removal removal = Removal::AsItIs, const MayRemove& mayRemove = nullptr);

#pragma once

#include "engine/operation.h"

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
enum class Removal { AsItIs, MakeWritable };
Failure RemoveTree(const std::string& directory, const std::string& name, const Observer& observer,
                   Removal removal = Removal::AsItIs);

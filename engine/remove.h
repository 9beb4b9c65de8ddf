#pragma once

#include "engine/operation.h"

#include <string>

// Removes directory/name: anything but a directory as a name (a symbolic
// link itself, never what it points to; a FIFO, socket or device node without
// opening it), a directory after everything below it, depth first, through
// descriptors (see engine/walk.h). Stops at the first failure and returns it,
// inside the tree as FailureKind::Walk with the path relative to directory;
// what was removed until then stays removed.
Failure RemoveTree(const std::string& directory, const std::string& name, const Observer& observer);

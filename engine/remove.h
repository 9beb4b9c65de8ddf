#pragma once

#include "engine/operation.h"

#include <string>

// Removes directory/name: a file or a symbolic link with unlink (the link
// itself, never what it points to), a directory after everything below it,
// depth first. Stops at the first failure and returns it; what was removed
// until then stays removed.
Failure RemoveTree(const std::string& directory, const std::string& name, const Observer& observer);

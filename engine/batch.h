#pragma once

#include "engine/operation.h"

#include <string>
#include <vector>

// The check a batch of copies or moves makes before it writes anything:
// every name must be free in destinationDirectory. Returns the first name
// that is taken (a dangling symbolic link included) as FailureKind::Exists
// with its destination path, or PathTooLong for a name that cannot be joined
// to it; done when all are free.
Failure CheckNamesFree(const std::string& destinationDirectory,
                       const std::vector<std::string>& names);

// The same for one name; destination becomes the name joined to
// destinationDirectory.
Failure CheckNameFree(const std::string& destinationDirectory, const std::string& name,
                      std::string& destination);

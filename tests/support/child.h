#pragma once

#include <sys/resource.h>

#include <functional>
#include <string>

// Runs the check in a forked child, with at most files descriptors (0: as
// it is) and, when unprivileged, as nobody; true when it passed. The child
// says on the standard error what failed.
bool InChild(const std::function<bool()>& check, rlim_t files, bool unprivileged);

// holds, after saying on the standard error what is not so when it does not.
bool Expect(bool holds, const std::string& what);

#pragma once

#include <string>

// Removes directory/name with RemoveTree. Returns 1 when the entry is gone; 0
// after the first failure, which it has reported in an "Error" popup; what
// was removed until then stays removed.
int DeleteEntry(const std::string& directory, const std::string& name);

#pragma once

#include <string>

// Moves sourceDirectory/name to destinationDirectory/name with one rename,
// never replacing anything at the destination; there is no fall-back to
// copying across file systems. Returns 1 when moved; 0 when nothing moved,
// after reporting why in an "Error" popup.
int MoveEntry(const std::string& destinationDirectory, const std::string& sourceDirectory,
              const std::string& name);

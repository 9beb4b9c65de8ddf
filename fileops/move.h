#pragma once

#include <string>

// Moves sourceDirectory/name into destinationDirectory with MoveTree. Returns
// 1 when moved; 0 when nothing moved, after reporting why in an "Error" popup.
int MoveEntry(const std::string& destinationDirectory, const std::string& sourceDirectory,
              const std::string& name);

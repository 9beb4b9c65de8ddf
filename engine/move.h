#pragma once

#include "engine/operation.h"

#include <string>

// Moves sourceDirectory/name to destinationDirectory/name with one rename,
// never replacing anything at the destination; there is no fall-back to
// copying across file systems. Nothing moves when it fails.
Failure MoveTree(const std::string& destinationDirectory, const std::string& sourceDirectory,
                 const std::string& name);

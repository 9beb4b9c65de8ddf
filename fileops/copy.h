#pragma once

#include "engine/copy.h"

#include <string>

// The copy as the commands run it: CopyTree and CopyFileData behind the
// "Copying" popup, each failure shown in an "Error" popup.

// Copies sourceDirectory/name into destinationDirectory (see CopyTree).
// Returns 1 when everything was copied, 0 after the first failure, which it
// has reported; what was copied until then stays.
int CopyEntry(const std::string& destinationDirectory, const std::string& sourceDirectory,
              const std::string& name);

// Copies the bytes of the regular file source into a new file destination,
// behind the "Copying" popup. Returns 1 when every byte was written and the new
// file closed; 0 after reporting the failure.
int CopyFile(const std::string& destination, const std::string& source);

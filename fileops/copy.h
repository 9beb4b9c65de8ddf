#pragma once

#include "engine/copy.h"
#include "fileops/progress.h"

#include <string>

// The copy as the commands run it: CopyTree and CopyFileData behind the
// "Copying" popup, each failure shown in an "Error" popup.

// The "Copying" popup of one command, fed by the copy as it goes. The
// entries of a batch share one, so that its frame is drawn once.
struct ProgressObserver {
    CopyingPopup popup;
    Observer observer;

    ProgressObserver();
    ProgressObserver(const ProgressObserver&) = delete;
    ProgressObserver& operator=(const ProgressObserver&) = delete;
};

// Copies sourceDirectory/name into destinationDirectory (see CopyTree).
// Returns 1 when everything was copied, 0 after the first failure, which it
// has reported; what was copied until then stays.
int CopyEntry(const std::string& destinationDirectory, const std::string& sourceDirectory,
              const std::string& name);
// The same behind the given popup.
int CopyEntryBehind(const std::string& destinationDirectory, const std::string& sourceDirectory,
                    const std::string& name, ProgressObserver& shown);

// Copies the bytes of the regular file source into a new file destination,
// behind the "Copying" popup. Returns 1 when every byte was written and the new
// file closed; 0 after reporting the failure.
int CopyFile(const std::string& destination, const std::string& source);

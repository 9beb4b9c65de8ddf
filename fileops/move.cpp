/*
 * Moves one entry by handing the engine's move to RunCopyingBehind as a lambda. MoveEntry wraps
 * that in a popup of its own; a batch calls MoveEntryBehind and shares one.
 */
#include "fileops/move.h"

#include "engine/move.h"
#include "fileops/copy.h"

int MoveEntry(const std::string& destinationDirectory, const std::string& sourceDirectory,
              const std::string& name) {
    ProgressObserver shown(MovingWords);
    int result = MoveEntryBehind(destinationDirectory, sourceDirectory, name, shown);
    // The popup was made here, so it is ended here.
    EndCopying(shown);
    return result;
}

int MoveEntryBehind(const std::string& destinationDirectory, const std::string& sourceDirectory,
                    const std::string& name, ProgressObserver& shown, PublishGroup* group) {
    return RunCopyingBehind(
        shown,
        [&](const Observer& observer) {
            // With a group, destinationDirectory goes unused.
            if (group)
                return MoveInto(*group, sourceDirectory, name, observer);
            return MoveTree(destinationDirectory, sourceDirectory, name, observer);
        },
        group ? PopupShown::ByBatch : PopupShown::ByEntry);
}

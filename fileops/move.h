#pragma once

#include "fileops/copy.h"

#include <string>

// Moves sourceDirectory/name into destinationDirectory with MoveTree: one
// rename, or across file systems a copy behind the "Moving" popup (which B
// stops as it stops a copy, with "move stopped") and then the removal of the
// source. Returns 1 when moved; 0 after reporting why in an "Error" popup:
// then nothing moved, or, when the source could not be removed entirely after
// the copy, the destination is complete and the popup names what is left.
int MoveEntry(const std::string& destinationDirectory, const std::string& sourceDirectory,
              const std::string& name);
// The same behind the given popup ("Moving" for a move), without its end
// (EndCopying); as an entry of a planned batch when given its group
// (MoveInto): its source then goes when the group publishes its copy.
int MoveEntryBehind(const std::string& destinationDirectory, const std::string& sourceDirectory,
                    const std::string& name, ProgressObserver& shown,
                    PublishGroup* group = nullptr);

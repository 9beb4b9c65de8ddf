#pragma once

#include "engine/operation.h"
#include "engine/plan.h"
#include "engine/publish.h"

#include <string>

// Moves sourceDirectory/name to destinationDirectory/name, never replacing
// anything at the destination: with one rename on one file system, after
// which the file system is flushed (FailureKind::MovedUnconfirmed when that
// fails: the entry has moved, but may not last a power cut). Across
// file systems (the rename fails with EXDEV) it copies with CopyTree (or
// CopyPlanned, when the move is part of a job planned already), which
// the observer watches and may stop, and removes the source with RemoveTree
// only once the copy is complete under its name and flushed, and of it only
// the entries still as the copy read them: the same device and inode, and but
// for a directory the same size and modification time. Nothing moves when the
// rename or the copy fails or is stopped: the source stays whole and nothing
// is left at the destination. When the copy is done but the source is not
// removed entirely, the destination stays complete and the failure is
// FailureKind::SourceLeft with the first path left (as RemoveTree names it)
// and why: the system's error, or none for an entry that appeared or changed
// during the copy.
Failure MoveTree(const std::string& destinationDirectory, const std::string& sourceDirectory,
                 const std::string& name, const Observer& observer, Planned planned = Planned::No);

// MoveTree for an entry of a batch planned already: a copy across file
// systems goes into the group (see CopyInto), and its source is removed once
// the group has given it its final name on the card.
Failure MoveInto(PublishGroup& group, const std::string& sourceDirectory, const std::string& name,
                 const Observer& observer);

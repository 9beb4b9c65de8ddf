#pragma once

#include "engine/operation.h"

#include <cstddef>
#include <string>

// Files are copied in blocks of this many bytes; the observer hears of each.
constexpr size_t BlockSize = 1048576;

// Copies sourceDirectory/name to destinationDirectory/name: a regular file's
// bytes, a FIFO, socket or device node made anew with the same type and mode
// (never opened), or a directory with everything below it, depth first, each
// directory created (mode 0775) before its contents and its subdirectories
// copied before its files, through descriptors (see engine/walk.h). A
// symbolic link is copied as what it names. Nothing is ever overwritten or
// merged, a directory is never copied into itself or its own subtree, and a
// link back to a directory being copied is not followed.
//
// The entry is written under PartialName(name) beside its final place; only
// when it is complete is the file system flushed, the entry renamed to its
// final name without replacing, and the directory flushed, so that a kill or
// a power cut at any moment leaves nothing incomplete under the final name. A
// partial entry of the name left by such a cut is removed first; then, before
// anything is written, a copy that needs more space than the destination has
// free is refused (see CheckSpace in engine/space.h). Stops at the
// first failure and returns it, inside the tree as FailureKind::Walk with the
// path relative to the panes; nothing of the copy is left under any name then.
Failure CopyTree(const std::string& destinationDirectory, const std::string& sourceDirectory,
                 const std::string& name, const Observer& observer);

// The name an entry is written under until it is complete: ".NAME.partial",
// or ".partial-" and 16 hex digits of a hash of NAME when that is longer than
// a name may be. name is given without a trailing slash.
std::string PartialName(const std::string& name);

// Copies the bytes of the regular file source into a new file destination.
// Done when every byte was written and the new file closed.
Failure CopyFileData(const std::string& destination, const std::string& source,
                     const Observer& observer);

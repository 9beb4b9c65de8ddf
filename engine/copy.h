#pragma once

#include "engine/operation.h"
#include "engine/publish.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// Files are copied in blocks of this many bytes; the observer hears of each.
constexpr size_t BlockSize = 1048576;

// Copies sourceDirectory/name to destinationDirectory/name: a regular file's
// bytes with its holes kept, a FIFO, socket or device node made anew with the
// same type (never opened), or a directory with everything below it, depth
// first, each directory created before its contents and its subdirectories
// copied before its files, through descriptors (see engine/walk.h). Each new
// entry gets the source's permission bits less the creation mask, as cp -r
// gives them, and each file and directory the source's times; a directory is
// its owner's alone until its contents are copied, and one whose mode would
// shut its owner out gets it only when the whole copy is done, so that a
// failed copy can always be removed. A symbolic link is copied as what it
// names. Nothing is ever overwritten or merged, a directory is never copied
// into itself or its own subtree, and a link back to a directory being copied
// is not followed.
//
// Before anything is written the copy is planned (PlanCopy in
// engine/plan.h), which refuses it when the name is taken, when it needs more
// space than the destination has free, and on FAT (whose lack of permission
// bits is no failure) when FAT cannot hold an entry: a file of 4 GiB or more,
// a name with a control character or one of " * / : < > ? \ |, or two names
// beside each other that differ only in case.
//
// The entry is written under a working name of its own, WorkingName(name)
// with a random token, beside its final place; the journal (engine/journal.h)
// records it first. Only when it is complete is the file system flushed, the
// entry renamed to its final name without replacing, the file system flushed
// again (FAT fills in a renamed entry only then) and the directory too, so
// that a kill or a power cut at any moment leaves nothing incomplete under
// the final name; a directory whose mode shuts its owner out gets it only
// after that. Taking the journal first removes the working entries that
// such cuts left. Stops at the first failure and returns it, inside the
// tree as FailureKind::Walk with the path relative to the panes; nothing of
// the copy is left under any name then. FailureKind::CopiedUnconfirmed says
// the copy is complete under its name, but a flush or a mode after the
// rename failed.
Failure CopyTree(const std::string& destinationDirectory, const std::string& sourceDirectory,
                 const std::string& name, const Observer& observer);

// CopyTree without its plan, for an entry of a job planned already.
Failure CopyPlanned(const std::string& destinationDirectory, const std::string& sourceDirectory,
                    const std::string& name, const Observer& observer);

// CopyPlanned for an entry of a batch into the group's directory: written
// under the working name the group has for it, and handed to the group
// complete, which gives it its final name with the others of its group
// (engine/publish.h); confirmed, if given, runs once that name is on the
// card. Returns the entry's failure, or that of a publish it set off. When
// the entry fails or is stopped, the entries waiting in the group are
// published first: they are complete.
Failure CopyInto(PublishGroup& group, const std::string& sourceDirectory, const std::string& name,
                 const Observer& observer, const std::function<Failure()>& confirmed = nullptr);

// The name an entry is written under until it is complete: ".NAME.partial-"
// and the token in 16 hex digits, or, when that is longer than a name may
// be, ".partial-", 16 hex digits of a hash of NAME, "-" and the token. name is
// given without a trailing slash.
std::string WorkingName(const std::string& name, uint64_t token);

// Copies the bytes of the regular file source into a new file destination,
// with its holes, its permission bits (less the creation mask) and its times.
// Done when every byte was written and the new file closed.
Failure CopyFileData(const std::string& destination, const std::string& source,
                     const Observer& observer);

#pragma once

#include "fileops/batch.h"
#include "fs/listing.h"
#include "fs/relist.h"

#include <string>
#include <vector>

// The browser's commands on the focused pane's selected entry. Each gets the
// focused pane's directory, the entry's name as listed (empty when the pane
// has none) and, for copy and move, the other pane's directory, and returns
// the panes to list again. Each does nothing, prints nothing and returns
// Relist::Nothing when there is no entry or its name begins with ".."; copy
// and move, when both panes show the same directory, say "both panes show
// this folder" under "Copy" or "Move" and return Relist::Nothing. Otherwise
// each prints its line, runs its operation and has the panes listed again,
// whether the operation succeeded or not; one that did all it was asked
// leaves its ending line for the help bar (see RunBatch). A focused pane whose directory can no
// longer be read or searched gets one "Error" popup with its path and the
// reason instead, and nothing is listed again.

// Select+B: deletes the entry after "delete \"%s\"  Ok?" is answered with Ok,
// then prints "delete: %s"; the focused pane is listed again.
Relist DeleteCommand(const std::string& directory, const std::string& name);

// Y: copies the entry into the other pane's directory; that pane is listed again.
Relist CopyCommand(const std::string& directory, const std::string& name,
                   const std::string& otherDirectory);

// X: moves the entry into the other pane's directory; both panes are listed
// again, the other one first.
Relist MoveCommand(const std::string& directory, const std::string& name,
                   const std::string& otherDirectory);

// Y, X and Select+B on the marked entries of the focused pane: copies, moves
// or deletes every one of the names, in their order, as the commands above
// do one. Nothing is done, and Relist::Nothing returned, when a copy or move
// has both panes in one directory (said as above), when the delete's one question ("delete
// %d entries  Ok?", or the single command's for one name) is not answered
// with Ok, or when CheckBatch refuses the batch. Otherwise each entry prints
// its line as the single command does, the first failure (or a stop by B,
// said once for the batch) ends the batch with what was done staying done,
// and the panes are listed again as after the single command.
Relist BatchCommand(BatchOperation operation, const std::string& directory,
                    const std::vector<std::string>& names, const std::string& otherDirectory);

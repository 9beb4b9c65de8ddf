#pragma once

#include "fileops/copy.h"
#include "input/key_source.h"

#include <string>
#include <vector>

// One command over entries of one directory, run one entry after the other:
// the marked entries of a pane go through it in the pane's order, and the
// copy and move of the selected entry run it as a batch of one.

enum class BatchOperation { Copy, Move, Delete };

// The words of the batch's popup: "Moving" for a move, "Copying" otherwise.
const CopyWords& WordsOf(BatchOperation operation);

struct Batch {
    BatchOperation operation;
    std::string directory;                // that holds the entries
    std::string otherDirectory;           // that copies and moves go into
    ProgressObserver shown;               // the "Copying" or "Moving" popup of the whole batch
    Planned planned = Planned::No;        // the whole batch was planned by CheckBatch
    Uint32 began = ReadClock();           // as the batch was made, before its check
    std::vector<std::string> copies = {}; // the names the plan found to be copied
    // While a planned batch runs: where its copies wait for their final names,
    // published a group at a time (engine/publish.h).
    PublishGroup* group = nullptr;
};

// What a batch checks before it writes anything: for a copy or a move, the
// plan of the whole batch (PlanCopy): that the other directory holds none of
// the names, that FAT can hold them, and that the whole batch fits into its
// free space. Returns 1 when the batch may run, planned; 0 after an "Error"
// popup naming the first refusal.
int CheckBatch(Batch& batch, const std::vector<std::string>& names);

// Runs the batch's operation on one entry: prints its "copy:" or "move:" line
// as it starts, or its "delete:" line when the removal has ended, runs it and
// reports a failure. Returns 1 to go on with the next entry; 0 to stop the
// batch, when the entry failed or the observer stopped it.
int RunBatchEntry(Batch& batch, const std::string& name);

// RunBatchEntry on each name in order, until one returns 0 or the observer
// says to stop before the next; then a planned copy or move publishes what it
// has copied and not yet published (those entries are complete) and reports
// a failure of that, and a copy or move ends its popup once (EndCopying).
// What was done stays done. A batch that did every entry, with no "Error"
// popup and no stop, leaves its EndingLine for the help bar. Returns the
// number of entries done.
int RunBatch(Batch& batch, const std::vector<std::string>& names);

// What a batch of done entries that all went well did, for the help bar:
// "copied %d entries, %s in %s", "moved %d entries, %s in %s" (a move that
// only renamed, within one file system: "moved %d entries") or "deleted %d
// entries", with "1 entry" for one; the bytes copied in the units of df -h,
// the time since the batch was made as m:ss, to the nearest second, at now.
std::string EndingLine(const Batch& batch, int done, Uint32 now);

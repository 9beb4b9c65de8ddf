#include "fileops/batch.h"

#include "dialogs/help.h"
#include "engine/batch.h"
#include "engine/plan.h"
#include "fileops/delete.h"
#include "fileops/move.h"
#include "fileops/report.h"
#include "input/buttons.h"
#include "screen/format.h"

#include <cstdio>
#include <memory>

const CopyWords& WordsOf(BatchOperation operation) {
    return operation == BatchOperation::Move ? MovingWords : CopyingWords;
}

int CheckBatch(Batch& batch, const std::vector<std::string>& names) {
    if (batch.operation == BatchOperation::Delete)
        return 1;
    // The whole batch is planned, and must fit, before its first entry is written.
    CopyOptions options;
    options.moving = batch.operation == BatchOperation::Move;
    CopyPlan plan;
    if (!ReportOutcome(PlanCopy(batch.otherDirectory, batch.directory, names, options,
                                batch.shown.observer, plan)))
        return 0;
    batch.planned = Planned::Yes;
    batch.copies = plan.copies;
    return 1;
}

int RunBatchEntry(Batch& batch, const std::string& name) {
    const char* here = batch.directory.c_str();
    const char* there = batch.otherDirectory.c_str();
    switch (batch.operation) {
    case BatchOperation::Copy:
        printf("copy: %s from %s to %s\n", name.c_str(), here, there);
        return CopyEntryBehind(batch.otherDirectory, batch.directory, name, batch.shown,
                               batch.group);
    case BatchOperation::Move:
        printf("move: %s from %s to %s\n", name.c_str(), here, there);
        return MoveEntryBehind(batch.otherDirectory, batch.directory, name, batch.shown,
                               batch.group);
    case BatchOperation::Delete: {
        // The line follows the removal, so whoever reads it finds the entry gone.
        int deleted = DeleteEntry(batch.directory, name);
        printf("delete: %s\n", name.c_str());
        return deleted;
    }
    }
    return 0;
}

int RunBatch(Batch& batch, const std::vector<std::string>& names) {
    // A planned copy or move gives its copies their final names in groups;
    // every working name is recorded before the first entry is made.
    std::unique_ptr<PublishGroup> group;
    if (batch.planned == Planned::Yes && batch.operation != BatchOperation::Delete) {
        group = std::make_unique<PublishGroup>(batch.otherDirectory, Grouping::ByTime);
        group->Reserve(batch.copies);
        batch.group = group.get();
    }
    int done = 0;
    for (const std::string& name : names) {
        // Asked between entries, since a move or a delete asks nothing itself.
        if (done > 0 && !GoOn(batch.shown.observer))
            break;
        if (!RunBatchEntry(batch, name))
            break;
        done++;
    }
    bool published = true; // what the batch copied is under its final names
    if (group) {
        batch.group = nullptr;
        Failure failure = group->End(batch.shown.observer);
        published = !Failed(failure);
        // The popup ends on the last file's picture, unless a message follows.
        if (ShowsMessage(failure))
            RemovePopup(batch.shown.popup);
        else
            ShowPopup(batch.shown.popup);
        ReportFailure(failure);
    }
    if (batch.operation != BatchOperation::Delete)
        EndCopying(batch.shown);
    if (done == static_cast<int>(names.size()) && published && !batch.shown.stoppedByB &&
        !QuitRequested())
        LeaveEndingLine(EndingLine(batch, done, ReadClock()));
    return done;
}

std::string EndingLine(const Batch& batch, int done, Uint32 now) {
    std::string entries = done == 1 ? "1 entry" : Format(TextBufferSize, "%d entries", done);
    const char* verb = "copied";
    switch (batch.operation) {
    case BatchOperation::Delete:
        return "deleted " + entries;
    case BatchOperation::Move:
        if (!batch.shown.copied)
            return "moved " + entries;
        verb = "moved";
        break;
    case BatchOperation::Copy:
        break;
    }
    Uint32 seconds = (now - batch.began + 500) / 1000;
    return Format(TextBufferSize, "%s %s, %s in %s", verb, entries.c_str(),
                  DiskSize(batch.shown.popup.job.bytesDone).c_str(), ClockText(seconds).c_str());
}

// The copy inside the virtual handheld (tools/vm/): travok's engine copying
// or moving entries onto the FAT32 card as the program's Y and X do, one
// entry or a batch, and saying on the console after each kernel call of the
// publish and of the journal's writes that it has returned, so that the host
// can cut the power right there. It is linked statically: the guest has
// busybox and no C library.
//
// Usage: guest [-o] [-a] [-p MS] [-j FOLDER] copy|move|update DESTINATION SOURCE [NAME...]
// update copies onto names the card has already, as Y's Update does.
// -o leaves out the flush that follows the rename (the order the copy had
// before), so that the host can prove its cuts catch the loss it causes;
// -a has the engine take the card for a file system whose rename over a
// name is atomic, so that the host can see what vfat does with that rename;
// -p waits MS milliseconds after each step line, so that a cut the host
// makes on seeing it comes before the next step; -j keeps the journal of
// working entries in FOLDER (made if need be), travok's own folder, and
// first removes what its records name, as travok does when it starts (with
// no NAME, that is all it does).
// Prints "guest: step N WHAT" after each call, "guest: copied NAME" or
// "guest: moved NAME" or "guest: updated NAME" when an entry is done (in a batch it may wait for
// its final name until the end or a later entry), "guest: failed NAME ..." on a failure, and
// "guest: end STATUS" last.

#include "engine/batch.h"
#include "engine/copy.h"
#include "engine/journal.h"
#include "engine/move.h"
#include "engine/plan.h"
#include "engine/publish.h"
#include "engine/update.h"
#include "fs/kernel.h"

#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

bool OldOrder = false;
long PauseMs = 0;
bool AfterRename = false;
int Steps = 0;
struct timespec Start;

// One line straight to the console: it is out before the next call starts.
void Say(const char* format, ...) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    double seconds = (now.tv_sec - Start.tv_sec) + (now.tv_nsec - Start.tv_nsec) / 1e9;
    char line[512];
    int n = snprintf(line, sizeof line, "guest: ");
    va_list args;
    va_start(args, format);
    n += vsnprintf(line + n, sizeof line - n, format, args);
    va_end(args);
    n += snprintf(line + n, sizeof line - n, " t=%.3f\n", seconds);
    if (n > static_cast<int>(sizeof line))
        n = sizeof line;
    if (write(STDOUT_FILENO, line, n) < 0)
        return;
}

void SayStep(const char* what, int result, int error) {
    Steps++;
    if (result == 0)
        Say("step %d %s", Steps, what);
    else
        Say("step %d %s failed: %s", Steps, what, strerror(error));
    if (PauseMs > 0) {
        struct timespec pause = {PauseMs / 1000, PauseMs % 1000 * 1000000};
        nanosleep(&pause, nullptr);
    }
}

int SaidFlushFileSystem(int fd) {
    if (OldOrder && AfterRename) {
        AfterRename = false;
        Say("left out the flush after the rename");
        return 0;
    }
    AfterRename = false;
    int result = KernelFlushFileSystem(fd);
    int error = errno;
    SayStep("syncfs", result, error);
    errno = error;
    return result;
}

int SaidRenameNoReplace(const char* from, const char* to) {
    int result = KernelRenameNoReplace(from, to);
    int error = errno;
    AfterRename = result == 0;
    SayStep("rename", result, error);
    errno = error;
    return result;
}

int SaidRename(const char* from, const char* to) {
    AfterRename = false;
    int result = KernelRename(from, to);
    int error = errno;
    AfterRename = result == 0;
    SayStep("rename-replacing", result, error);
    errno = error;
    return result;
}

int SaidRenameAt(int at, const char* from, const char* to) {
    AfterRename = false;
    int result = KernelRenameAt(at, from, to);
    int error = errno;
    AfterRename = result == 0;
    SayStep("rename-replacing", result, error);
    errno = error;
    return result;
}

int SaidFlushDirectory(int fd) {
    AfterRename = false;
    int result = KernelFlushDirectory(fd);
    int error = errno;
    SayStep("dirfsync", result, error);
    errno = error;
    return result;
}

// Ends the run with the failure's kind, path and reason on the console.
int Report(const std::string& name, const Failure& failure) {
    Say("failed %s kind=%d path=%s error=%s", name.c_str(), static_cast<int>(failure.kind),
        failure.path.c_str(), failure.error ? strerror(failure.error) : "none");
    Say("end 1");
    return 1;
}

int Usage() {
    fprintf(stderr, "usage: guest [-o] [-a] [-p MS] [-j FOLDER] copy|move|update DESTINATION "
                    "SOURCE [NAME...]\n");
    return 2;
}

// Any file system but FAT: one whose rename over a name is atomic.
long NotFat(int) {
    return 0;
}

// The update of the names, each said when it is done.
int Update(const std::string& destination, const std::string& source,
           const std::vector<std::string>& names) {
    CopyOptions options;
    options.taken = TakenName::Update;
    CopyPlan plan;
    if (Failure failure = PlanCopy(destination, source, names, options, Observer(), plan);
        Failed(failure))
        return Report("the batch", failure);
    UpdateJob job(destination, source, plan, Observer());
    Failure failure = StartUpdate(job);
    for (size_t i = 0; !Failed(failure) && i < names.size(); i++) {
        failure = UpdateEntry(job, i);
        if (!Failed(failure))
            Say("updated %s", names[i].c_str());
    }
    failure = EndUpdate(job, failure);
    if (Failed(failure))
        return Report("the update", failure);
    Say("counts updated=%llu new=%llu same=%llu kept=%llu", job.counts.updated, job.counts.added,
        job.counts.same, job.counts.kept);
    Say("end 0");
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    clock_gettime(CLOCK_MONOTONIC, &Start);
    int first = 1;
    std::string journal;
    bool atomic = false;
    for (; first < argc && argv[first][0] == '-'; first++) {
        if (strcmp(argv[first], "-o") == 0)
            OldOrder = true;
        else if (strcmp(argv[first], "-a") == 0)
            atomic = true;
        else if (strcmp(argv[first], "-p") == 0 && first + 1 < argc)
            PauseMs = atol(argv[++first]);
        else if (strcmp(argv[first], "-j") == 0 && first + 1 < argc)
            journal = argv[++first];
        else
            return Usage();
    }
    if (argc - first < 3)
        return Usage();
    std::string operation = argv[first];
    if (operation != "copy" && operation != "move" && operation != "update")
        return Usage();
    bool move = operation == "move";
    std::string destination = argv[first + 1];
    std::string source = argv[first + 2];
    // Names as the listing gives them: a directory with its slash.
    std::vector<std::string> names;
    for (int i = first + 3; i < argc; i++) {
        struct stat st;
        std::string name = argv[i];
        if (stat((source + "/" + name).c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            name += "/";
        names.push_back(name);
    }

    KernelCalls calls;
    calls.flushFileSystem = SaidFlushFileSystem;
    calls.renameNoReplace = SaidRenameNoReplace;
    calls.rename = SaidRename;
    calls.renameAt = SaidRenameAt;
    calls.flushDirectory = SaidFlushDirectory;
    if (atomic)
        calls.fileSystemType = NotFat;
    SetKernelCalls(calls);

    if (!journal.empty()) {
        mkdir(journal.c_str(), 0755);
        SetJournalFolder(PickJournalFolder(journal, getenv("HOME")));
        CleanUpJournal();
    }

    Say("start %s of %zu", operation.c_str(), names.size());
    if (operation == "update")
        return Update(destination, source, names);
    // The plan of the whole batch, before anything is written, as a batch of
    // marked entries has it.
    CopyOptions options;
    options.moving = move;
    CopyPlan plan;
    if (Failure failure = PlanCopy(destination, source, names, options, Observer(), plan);
        Failed(failure))
        return Report("the batch", failure);
    // A batch gives its copies their final names in groups, as the program's
    // does; a single entry is published on its own.
    PublishGroup group(destination, names.size() > 1 ? Grouping::ByTime : Grouping::EachEntry);
    group.Reserve(plan.copies);
    for (const std::string& name : names) {
        Failure failure = move ? MoveInto(group, source, name, Observer())
                               : CopyInto(group, source, name, Observer());
        if (Failed(failure))
            return Report(name, failure);
        Say("%s %s", move ? "moved" : "copied", name.c_str());
    }
    if (Failure failure = group.End(Observer()); Failed(failure))
        return Report("the batch", failure);
    Say("end 0");
    return 0;
}

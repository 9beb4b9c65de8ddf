// Times one copy of SOURCE_DIR/NAME into DEST_DIR, either by travok's own
// CopyEntry in this process (under SDL's dummy video driver, popups and all;
// "travok-noflush" leaves out its flush of the file system; "batch" marks
// every entry of the folder SOURCE_DIR/NAME and copies them with the batch
// command into the new folder DEST_DIR/NAME, its journal in the folder
// TRAVOK_BENCH_JOURNAL when that is set; "batch-noflush" without the flushes
// of the file system), by the same copy
// without the popup ("bare": the engine's CopyTree with an empty observer and
// the same report), or by "cp -r --reflink=never" in a child process
// ("cpsync": followed by sync, as a copy that must last is), and prints one
// line:
//   seconds=S peak_kib=K
// peak_kib is the peak resident memory of whoever copied: this process for
// travok, the cp process for cp.
//
// Under callgrind, --collect-atstart=no --toggle-collect='BenchCopy*' counts the
// instructions of the copy alone, without SDL's start and end.

#include "engine/copy.h"
#include "engine/journal.h"
#include "fileops/commands.h"
#include "fileops/copy.h"
#include "fileops/report.h"
#include "fs/kernel.h"
#include "fs/listing.h"
#include "screen/display.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

double Now() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

long PeakKib(int who) {
    rusage usage;
    getrusage(who, &usage);
    return usage.ru_maxrss;
}

int RunCp(const std::string& source, const std::string& destination) {
    pid_t child = fork();
    if (child == 0) {
        execlp("cp", "cp", "-r", "--reflink=never", source.c_str(), destination.c_str(),
               static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

enum class Who { Travok, Bare, Batch, Cp };

// The entries of directory, as a pane lists them, without "../".
std::vector<std::string> Marked(const std::string& directory) {
    EntryList list;
    std::vector<std::string> names;
    if (ListDirectory(directory, list) != 0)
        return names;
    for (size_t i = 0; i < list.size(); i++)
        if (std::string(list[i]) != "../")
            names.push_back(list[i]);
    return names;
}

// Kept out of line, so that callgrind can count from its entry to its return.
__attribute__((noinline)) int BenchCopy(Who who, const std::string& destination,
                                        const std::string& sourceDirectory,
                                        const std::string& name) {
    switch (who) {
    case Who::Travok:
        return CopyEntry(destination, sourceDirectory, name);
    case Who::Bare:
        return ReportOutcome(CopyTree(destination, sourceDirectory, name, Observer{}));
    case Who::Batch: {
        std::string from = sourceDirectory + "/" + name, into = destination + "/" + name;
        std::vector<std::string> names = Marked(from);
        return mkdir(into.c_str(), 0755) == 0 && !names.empty() &&
               BatchCommand(BatchOperation::Copy, from, names, into) == Relist::Other;
    }
    case Who::Cp:
        break;
    }
    return RunCp(sourceDirectory + "/" + name, destination);
}

int main(int argc, char** argv) {
    Who who = Who::Cp;
    bool noFlush = false, thenSync = false;
    if (argc == 6 && strcmp(argv[1], "travok") == 0)
        who = Who::Travok;
    else if (argc == 6 && strcmp(argv[1], "travok-noflush") == 0)
        who = Who::Travok, noFlush = true;
    else if (argc == 6 && strcmp(argv[1], "bare") == 0)
        who = Who::Bare;
    else if (argc == 6 && strcmp(argv[1], "batch") == 0)
        who = Who::Batch;
    else if (argc == 6 && strcmp(argv[1], "batch-noflush") == 0)
        who = Who::Batch, noFlush = true;
    else if (argc == 6 && strcmp(argv[1], "cpsync") == 0)
        thenSync = true;
    else if (argc != 6 || strcmp(argv[1], "cp") != 0) {
        fputs("usage: travok_bench travok|travok-noflush|bare|batch|batch-noflush|cp|cpsync FONT "
              "DEST_DIR "
              "SOURCE_DIR "
              "NAME\n",
              stderr);
        return 2;
    }
    std::string destination = argv[3], sourceDirectory = argv[4], name = argv[5];
    bool travok = who != Who::Cp;
    if (travok) {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        FontPath = argv[2];
        FontSize = 10;
        if (!InitGraphics()) {
            fputs("cannot start SDL\n", stderr);
            return 1;
        }
    }
    if (const char* journal = getenv("TRAVOK_BENCH_JOURNAL"))
        SetJournalFolder(journal);
    if (noFlush) {
        KernelCalls calls = {};
        calls.flushFileSystem = [](int) { return 0; };
        SetKernelCalls(calls);
    }
    double start = Now();
    int ok = BenchCopy(who, destination, sourceDirectory, name);
    if (thenSync)
        sync();
    double seconds = Now() - start;
    printf("seconds=%.6f peak_kib=%ld\n", seconds, PeakKib(travok ? RUSAGE_SELF : RUSAGE_CHILDREN));
    if (travok)
        Shutdown();
    return ok ? 0 : 1;
}

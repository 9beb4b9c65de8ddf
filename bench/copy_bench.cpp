// Times one copy of SOURCE_DIR/NAME into DEST_DIR, either by travok's own
// CopyEntry in this process (under SDL's dummy video driver, popups and all;
// "travok-noflush" leaves out its flush of the file system) or by
// "cp -r --reflink=never" in a child process ("cpsync": followed by sync, as
// a copy that must last is), and prints one line:
//   seconds=S peak_kib=K
// peak_kib is the peak resident memory of whoever copied: this process for
// travok, the cp process for cp.

#include "fileops/copy.h"
#include "fs/kernel.h"
#include "screen/display.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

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

int main(int argc, char** argv) {
    const char* modes[] = {"travok", "travok-noflush", "cp", "cpsync"};
    int mode = -1;
    for (int i = 0; argc == 6 && i < 4; i++)
        if (strcmp(argv[1], modes[i]) == 0)
            mode = i;
    if (mode < 0) {
        fputs("usage: travok_bench travok|travok-noflush|cp|cpsync FONT DEST_DIR SOURCE_DIR NAME\n",
              stderr);
        return 2;
    }
    std::string destination = argv[3], sourceDirectory = argv[4], name = argv[5];
    bool travok = mode <= 1;
    if (travok) {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        FontPath = argv[2];
        FontSize = 10;
        if (!InitGraphics()) {
            fputs("cannot start SDL\n", stderr);
            return 1;
        }
    }
    if (mode == 1) {
        KernelCalls calls = {};
        calls.flushFileSystem = [](int) { return 0; };
        SetKernelCalls(calls);
    }
    double start = Now();
    int ok = travok ? CopyEntry(destination, sourceDirectory, name)
                    : RunCp(sourceDirectory + "/" + name, destination);
    if (mode == 3)
        sync();
    double seconds = Now() - start;
    printf("seconds=%.6f peak_kib=%ld\n", seconds, PeakKib(travok ? RUSAGE_SELF : RUSAGE_CHILDREN));
    if (travok)
        Shutdown();
    return ok ? 0 : 1;
}

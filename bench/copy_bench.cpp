// Times one copy of SOURCE_DIR/NAME into DEST_DIR, either by travok's own
// CopyEntry in this process (under SDL's dummy video driver, popups and all)
// or by "cp -r --reflink=never" in a child process, and prints one line:
//   seconds=S peak_kib=K
// peak_kib is the peak resident memory of whoever copied: this process for
// travok, the cp process for cp.

#include "fileops/copy.h"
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
    if (argc != 6 || (strcmp(argv[1], "travok") != 0 && strcmp(argv[1], "cp") != 0)) {
        fputs("usage: travok_bench travok|cp FONT DEST_DIR SOURCE_DIR NAME\n", stderr);
        return 2;
    }
    std::string destination = argv[3], sourceDirectory = argv[4], name = argv[5];
    bool travok = strcmp(argv[1], "travok") == 0;
    if (travok) {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        FontPath = argv[2];
        FontSize = 10;
        if (!InitGraphics()) {
            fputs("cannot start SDL\n", stderr);
            return 1;
        }
    }
    double start = Now();
    int ok = travok ? CopyEntry(destination, sourceDirectory, name)
                    : RunCp(sourceDirectory + "/" + name, destination);
    double seconds = Now() - start;
    printf("seconds=%.6f peak_kib=%ld\n", seconds, PeakKib(travok ? RUSAGE_SELF : RUSAGE_CHILDREN));
    if (travok)
        Shutdown();
    return ok ? 0 : 1;
}

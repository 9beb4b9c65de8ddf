// A card as slow as a real one, for the end-to-end tests: loaded into travok
// with LD_PRELOAD, it makes every copy_file_range and every write into a
// regular file below the folder SLOW_WRITES_UNDER wait SLOW_WRITES_MS
// milliseconds (100 unless set) before it goes to the C library. So a copy
// of a few blocks there takes long enough for a button to go down and up
// between two of them. As each wait begins, a line with the call's name is
// appended to the file SLOW_WRITES_LOG, if it is set: a test reads there
// which block is under way. While the file SLOW_WRITES_HOLD (if set) exists,
// each wait lasts on after its milliseconds: a test that must act while a
// copy is under way holds it there, whatever the load on the machine.
#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using WriteCall = ssize_t (*)(int, const void*, size_t);
using CopyCall = ssize_t (*)(int, off_t*, int, off_t*, size_t, unsigned);

WriteCall RealWrite() {
    static WriteCall call = reinterpret_cast<WriteCall>(dlsym(RTLD_NEXT, "write"));
    return call;
}

// A regular file below SLOW_WRITES_UNDER.
bool OnSlowCard(int fd) {
    const char* under = getenv("SLOW_WRITES_UNDER");
    struct stat st;
    if (!under || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    char link[64], path[PATH_MAX];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    ssize_t n = readlink(link, path, sizeof path - 1);
    if (n < 0)
        return false;
    path[n] = '\0';
    size_t length = strlen(under);
    return strncmp(path, under, length) == 0 && path[length] == '/';
}

void Wait(const char* call) {
    if (const char* log = getenv("SLOW_WRITES_LOG")) {
        int fd = open(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
        if (fd >= 0) {
            char line[32];
            int n = snprintf(line, sizeof line, "%s\n", call);
            (void)!RealWrite()(fd, line, static_cast<size_t>(n));
            close(fd);
        }
    }
    const char* ms = getenv("SLOW_WRITES_MS");
    long delay = ms ? atol(ms) : 100;
    struct timespec pause = {delay / 1000, (delay % 1000) * 1000000};
    while (nanosleep(&pause, &pause) != 0) {
    }
    const char* hold = getenv("SLOW_WRITES_HOLD");
    while (hold && access(hold, F_OK) == 0) {
        struct timespec poll = {0, 10000000};
        nanosleep(&poll, nullptr);
    }
}

} // namespace

extern "C" ssize_t copy_file_range(int in, off_t* inOffset, int out, off_t* outOffset,
                                   size_t length, unsigned flags) {
    static CopyCall real = reinterpret_cast<CopyCall>(dlsym(RTLD_NEXT, "copy_file_range"));
    if (OnSlowCard(out))
        Wait("copy_file_range");
    return real(in, inOffset, out, outOffset, length, flags);
}

extern "C" ssize_t write(int fd, const void* data, size_t size) {
    if (OnSlowCard(fd))
        Wait("write");
    return RealWrite()(fd, data, size);
}

// A writer as slow as a card, for the end-to-end tests: loaded into travok
// with LD_PRELOAD, it makes every copy_file_range, and every write to a
// regular file other than the standard output and error, wait
// SLOW_WRITES_MS milliseconds (100 unless set) before it goes to the C
// library. So a copy of a few blocks takes long enough for a button to go
// down and up between two of them. As each wait begins, a line is appended to
// the file SLOW_WRITES_LOG, if it is set: a test reads there which block is
// under way.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>

namespace {

using WriteCall = ssize_t (*)(int, const void*, size_t);
using CopyCall = ssize_t (*)(int, off_t*, int, off_t*, size_t, unsigned);

WriteCall RealWrite() {
    static WriteCall call = reinterpret_cast<WriteCall>(dlsym(RTLD_NEXT, "write"));
    return call;
}

void Wait(const char* call) {
    if (const char* log = getenv("SLOW_WRITES_LOG")) {
        int fd = open(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
        if (fd >= 0) {
            char line[32];
            size_t n = 0;
            while (call[n] && n < sizeof line - 1) {
                line[n] = call[n];
                n++;
            }
            line[n++] = '\n';
            (void)!RealWrite()(fd, line, n);
            close(fd);
        }
    }
    const char* ms = getenv("SLOW_WRITES_MS");
    long delay = ms ? atol(ms) : 100;
    struct timespec pause = {delay / 1000, (delay % 1000) * 1000000};
    while (nanosleep(&pause, &pause) != 0) {
    }
}

bool ToRegularFile(int fd) {
    struct stat st;
    return fd > 2 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace

extern "C" ssize_t copy_file_range(int in, off_t* inOffset, int out, off_t* outOffset,
                                   size_t length, unsigned flags) {
    static CopyCall real = reinterpret_cast<CopyCall>(dlsym(RTLD_NEXT, "copy_file_range"));
    Wait("copy_file_range");
    return real(in, inOffset, out, outOffset, length, flags);
}

extern "C" ssize_t write(int fd, const void* data, size_t size) {
    if (ToRegularFile(fd))
        Wait("write");
    return RealWrite()(fd, data, size);
}

/* Preloaded into a program to time its start: at the first SDL_Flip it writes
 * the monotonic clock, in nanoseconds, to $FIRST_FLIP_FILE and ends the
 * process at once. */

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

struct SDL_Surface;

int SDL_Flip(struct SDL_Surface* screen) {
    (void)screen;
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    const char* name = getenv("FIRST_FLIP_FILE");
    if (name) {
        char text[32];
        int n = snprintf(text, sizeof text, "%lld\n",
                         (long long)now.tv_sec * 1000000000LL + now.tv_nsec);
        int fd = open(name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) {
            if (write(fd, text, n) != n)
                n = 0;
            close(fd);
        }
    }
    _exit(0);
}

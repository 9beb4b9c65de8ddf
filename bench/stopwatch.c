/* stopwatch PROGRAM [ARG...]: runs the program with first_flip preloaded (the
 * caller sets LD_PRELOAD and FIRST_FLIP_FILE), its output thrown away, and
 * prints the milliseconds from just before its exec to its first flip. */

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc < 2 || !getenv("FIRST_FLIP_FILE"))
        return 2;
    const char* name = getenv("FIRST_FLIP_FILE");
    unlink(name);
    struct timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    pid_t child = fork();
    if (child == 0) {
        int quiet = open("/dev/null", O_WRONLY);
        dup2(quiet, STDOUT_FILENO);
        execvp(argv[1], argv + 1);
        _exit(127);
    }
    int status;
    waitpid(child, &status, 0);
    FILE* f = fopen(name, "r");
    long long flipped;
    if (!f || fscanf(f, "%lld", &flipped) != 1) {
        fprintf(stderr, "stopwatch: %s never flipped\n", argv[1]);
        return 1;
    }
    fclose(f);
    long long started = (long long)start.tv_sec * 1000000000LL + start.tv_nsec;
    printf("%.2f\n", (flipped - started) / 1e6);
    return 0;
}

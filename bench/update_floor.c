/* update_floor SOURCE TARGET: the least an update of the tree TARGET from the
 * tree SOURCE (one level of folders of files, as bench/update.sh makes them)
 * can ask of the kernel, for the floor that the engine's update is measured
 * against: each source folder listed, each file's status read in both trees
 * and compared by size and modification time; then each file that differs
 * copied under a working name beside the old one (opened, its status read,
 * copy_file_range to its end, its times set), the old file's status read
 * again and the new file renamed over it in its folder; one flush of the
 * target's file system at the end. No plan kept beyond the names, no
 * journal, no check of what it reads: a floor, not a copy to trust. Prints
 * seconds=S walk=W replaced=N. */

#define _GNU_SOURCE
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

struct Action {
    int folder;
    char name[256];
};

static double Now(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

static int Differ(const struct stat* a, const struct stat* b) {
    return a->st_size != b->st_size || a->st_mtim.tv_sec != b->st_mtim.tv_sec ||
           a->st_mtim.tv_nsec != b->st_mtim.tv_nsec;
}

int main(int argc, char** argv) {
    if (argc != 3)
        return 2;
    double start = Now();
    int source = open(argv[1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int target = open(argv[2], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* top = source < 0 || target < 0 ? NULL : fdopendir(dup(source));
    if (!top)
        return 1;
    char(*folders)[256] = NULL;
    size_t count = 0, room = 0;
    struct dirent* e;
    while ((e = readdir(top))) {
        if (e->d_name[0] == '.')
            continue;
        if (count == room) {
            room = room ? 2 * room : 64;
            folders = realloc(folders, room * sizeof *folders);
        }
        snprintf(folders[count++], sizeof *folders, "%s", e->d_name);
    }
    closedir(top);

    struct Action* actions = NULL;
    size_t actionCount = 0, actionRoom = 0;
    for (size_t i = 0; i < count; i++) {
        int from = openat(source, folders[i], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        int into = openat(target, folders[i], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        DIR* dir = from < 0 || into < 0 ? NULL : fdopendir(dup(from));
        if (!dir)
            return 1;
        while ((e = readdir(dir))) {
            struct stat st, old;
            if (e->d_name[0] == '.' || fstatat(from, e->d_name, &st, 0) != 0 ||
                fstatat(into, e->d_name, &old, AT_SYMLINK_NOFOLLOW) != 0 || !Differ(&st, &old))
                continue;
            if (actionCount == actionRoom) {
                actionRoom = actionRoom ? 2 * actionRoom : 1024;
                actions = realloc(actions, actionRoom * sizeof *actions);
            }
            actions[actionCount].folder = (int)i;
            snprintf(actions[actionCount++].name, sizeof actions->name, "%s", e->d_name);
        }
        closedir(dir);
        close(from);
        close(into);
    }
    double walked = Now();

    int here = -1, from = -1, into = -1;
    unsigned long long tokens[32]; /* drawn 32 at a time, as the engine draws them */
    for (size_t k = 0; k < actionCount; k++) {
        if (actions[k].folder != here) {
            if (here >= 0) {
                close(from);
                close(into);
            }
            here = actions[k].folder;
            from = openat(source, folders[here], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            into = openat(target, folders[here], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        }
        if (k % 32 == 0 && getrandom(tokens, sizeof tokens, 0) != sizeof tokens)
            for (size_t i = 0; i < 32; i++)
                tokens[i] = k + i;
        char working[300];
        snprintf(working, sizeof working, ".%s.partial-%016llx", actions[k].name, tokens[k % 32]);
        int in = openat(from, actions[k].name, O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        struct stat st;
        if (in < 0 || fstat(in, &st) != 0)
            return 1;
        fcntl(in, F_SETFL, 0);
        int out = openat(into, working, O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC,
                         st.st_mode & 0777);
        if (out < 0)
            return 1;
        while (copy_file_range(in, NULL, out, NULL, 1 << 20, 0) > 0) {
        }
        struct timespec times[2] = {st.st_atim, st.st_mtim};
        futimens(out, times);
        close(out);
        close(in);
        struct stat old;
        if (fstatat(into, actions[k].name, &old, AT_SYMLINK_NOFOLLOW) != 0 ||
            renameat(into, working, into, actions[k].name) != 0)
            return 1;
    }
    syncfs(target);
    printf("seconds=%.6f walk=%.6f replaced=%zu\n", Now() - start, walked - start, actionCount);
    return 0;
}

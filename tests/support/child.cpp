/*
 * Runs a check in a forked process, so that its limit and its lost privileges end with that
 * process, and brings back only pass or fail through the exit status.
 */
#include "support/child.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

bool InChild(const std::function<bool()>& check, rlim_t files, bool unprivileged) {
    // Text still buffered here would be copied by the fork and written twice.
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        struct rlimit limit = {files, files};
        if (files > 0 && setrlimit(RLIMIT_NOFILE, &limit) != 0)
            _exit(3);
        // The groups go first: after setuid the process may no longer change them.
        if (unprivileged && getuid() == 0 &&
            (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
            _exit(3);
        bool passed = check();
        fflush(nullptr);
        _exit(passed ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool Expect(bool holds, const std::string& what) {
    if (!holds)
        fprintf(stderr, "  not so: %s\n", what.c_str());
    return holds;
}

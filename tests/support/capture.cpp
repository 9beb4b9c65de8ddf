/*
 * Points descriptor 1 itself at an unlinked temporary file and puts the old one back at the end,
 * so output that does not go through stdio is caught too.
 */
#include "support/capture.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

StdoutCapture::StdoutCapture() {
    fflush(stdout);
    char name[] = "/tmp/travok-stdout-XXXXXX";
    file_ = mkstemp(name);
    unlink(name);
    saved_ = dup(STDOUT_FILENO);
    dup2(file_, STDOUT_FILENO);
}

StdoutCapture::~StdoutCapture() {
    fflush(stdout);
    dup2(saved_, STDOUT_FILENO);
    close(saved_);
    close(file_);
}

std::string StdoutCapture::Text() {
    fflush(stdout);
    std::string text;
    char buffer[4096];
    ssize_t n;
    off_t at = 0;
    // pread leaves the file offset that descriptor 1 shares where it is, so later output still
    // goes to the end.
    while ((n = pread(file_, buffer, sizeof buffer, at)) > 0) {
        text.append(buffer, n);
        at += n;
    }
    return text;
}

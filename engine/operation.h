#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <string>

// The file operations draw nothing and read no buttons. They tell their
// caller what they do through an Observer and return what went wrong as a
// Failure; the caller shows it.

enum class FailureKind {
    None,            // done
    Stopped,         // the observer answered "stop"
    PathTooLong,     // a joined path would not fit into PathMax bytes
    Exists,          // path: the destination is already there
    Status,          // path: its status could not be read (error says why)
    LeadsBack,       // path: a directory that is also otherPath, above it in the walk
    IntoItself,      // path: a directory that holds otherPath, where the copy goes
    CreateDirectory, // path: the new directory could not be made
    Walk,            // path: inside a tree walk, relative to the pane it lies in (or a
                     // pane's own directory), what could not be listed, read, made or removed
    UnknownType,     // not the regular file it was a moment before
    Open,            // path: the source could not be opened
    Create,          // path: the new file could not be made
    Read,            // path: reading the source failed
    Write,           // path: writing or closing the new file failed
    RemoveDirectory, // path: rmdir failed
    Unlink,          // path: unlink failed
    Rename,          // path: rename failed
    NoSpace,         // the copy needs more than the destination has free (needed, available)
    SourceLeft,      // a move across file systems copied everything, but path (inside the
                     // source's pane, or the source itself) could not be removed (error says
                     // why), or was kept (error 0) as it changed or appeared during the copy
    // path is complete under its final name, but the flush after the rename
    // failed, so it may not last a power cut (error says why); nothing was
    // removed, not even the source of a move.
    CopiedUnconfirmed,
    MovedUnconfirmed,
    // Refused before anything was written to a FAT file system; path is
    // relative to the pane, as for Walk.
    TooLargeForFat, // path: a file of 4 GiB or more
    NameNotForFat,  // path: a control character or one of " * / : < > ? \ | in its name
    CaseClashOnFat, // path: its name differs only in case from otherPath's, beside it
};

struct Failure {
    FailureKind kind = FailureKind::None;
    std::string path;
    std::string otherPath;
    int error = 0;                                // errno of the call that failed, where one did
    unsigned long long needed = 0, available = 0; // bytes, for NoSpace
};

inline Failure Fail(FailureKind kind, const std::string& path = "",
                    const std::string& otherPath = "", int error = 0) {
    return {kind, path, otherPath, error};
}

// A failure inside a tree walk: the path below the selected entry's folder,
// and the system's error.
inline Failure WalkFailure(const std::string& path, int error) {
    return Fail(FailureKind::Walk, path, "", error);
}

inline bool Failed(const Failure& failure) {
    return failure.kind != FailureKind::None;
}

// What an operation tells its caller while it works. Every member may be left
// empty.
struct Observer {
    // The bytes of a regular file are about to be copied.
    std::function<void(const std::string& source, off_t size)> fileStarted;
    // One block of the file was written.
    std::function<void(size_t bytes)> bytesDone;
    // The whole job was planned: its regular files and their bytes. Once a job.
    std::function<void(unsigned long long files, unsigned long long bytes)> planned;
    // The copy of an entry is complete under its working name, and the file
    // system is about to be flushed before the entry takes its final name: on
    // a card that may take seconds.
    std::function<void()> flushing;
    // Asked before every entry and after every block: false stops the
    // operation there, with FailureKind::Stopped.
    std::function<bool()> goOn;
    // An entry of a copy is copied: path below the source's directory, and
    // the status of the entry as the copy read it (for a file the status of
    // the descriptor its bytes came from; for a symbolic link, which the copy
    // follows, the link's own).
    std::function<void(const std::string& path, const struct stat& status)> entryCopied;
};

// The observer's answer; an observer without the question always goes on.
inline bool GoOn(const Observer& observer) {
    return !observer.goOn || observer.goOn();
}

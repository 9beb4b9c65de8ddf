/*
 * Turns the engine's Failure into a popup and a command's result. ReportFailure picks the text by
 * the failure's kind and fills it from the path, otherPath, error and size fields that the kind
 * uses. ReportOutcome calls it and then reduces the failure to 1 or 0. ShowsMessage must name the
 * same silent kinds as the switch.
 */
#include "fileops/report.h"

#include "dialogs/message.h"
#include "fs/listing.h"
#include "screen/format.h"

#include <cerrno>

namespace {

// The format must hold exactly one %s, for the failure's path.
void PathError(const char* format, const Failure& failure) {
    ShowPathError(Format(PathMax, format, failure.path.c_str()).c_str());
}

// The format must hold two %s: path fills the first and otherPath the second. With path "a/b" and
// otherPath "a", LeadsBack reads "a/b leads back to a".
void PathsError(const char* format, const Failure& failure) {
    ShowPathError(Format(PathMax, format, failure.path.c_str(), failure.otherPath.c_str()).c_str());
}

} // namespace

void ReportFailure(const Failure& failure) {
    // There is no default: a new kind without a case here would show nothing, while ShowsMessage
    // would still return true for it.
    switch (failure.kind) {
    case FailureKind::None:
    case FailureKind::Stopped:
        return;
    case FailureKind::PathTooLong:
        return ShowError("path too long");
    case FailureKind::Exists:
        return PathError("%s already exists", failure);
    case FailureKind::Status:
        // Nothing there any more, or a link whose target is missing.
        if (failure.error == ENOENT || failure.error == ENOTDIR)
            return PathError("can't find %s", failure);
        // The reason comes from the error kept in the failure, not from errno, which later calls
        // may have changed since.
        return PathError("can't read %s", failure);
    case FailureKind::LeadsBack:
        return PathsError("%s leads back to %s", failure);
    case FailureKind::IntoItself:
        return PathsError("can't copy %s into %s", failure);
    case FailureKind::CreateDirectory:
        return PathError("can't create dir %s", failure);
    case FailureKind::Walk:
        return ShowPathFailure(failure.path, failure.error);
    case FailureKind::UnknownType:
        return ShowError("unknown file type");
    case FailureKind::Open:
        return PathError("can't open %s", failure);
    case FailureKind::Create:
        return PathError("can't create %s", failure);
    case FailureKind::Read:
        return PathError("read %s failed", failure);
    case FailureKind::Write:
        return PathError("write %s failed", failure);
    case FailureKind::RemoveDirectory:
        // These fixed texts name the call that failed and leave out the path.
        return ShowError("rmdir() failed");
    case FailureKind::Unlink:
        return ShowError("unlink() failed");
    case FailureKind::Rename:
        return ShowError("rename() failed");
    case FailureKind::NoSpace:
        return ShowPathError(Format(TextBufferSize, "needs %s, %s free",
                                    DiskSize(failure.needed).c_str(),
                                    DiskSize(failure.available).c_str())
                                 .c_str());
    // The copy is in place and only the source remains, so the text says "moved" and names what
    // was left behind.
    case FailureKind::SourceLeft:
        // An error of 0 means that no system call gave a reason, so a fixed one is shown;
        // otherwise the text is made from the error.
        if (failure.error == 0)
            return ShowPathError(
                PathReasonText(failure.path, "changed during the move", "moved; left behind:")
                    .c_str());
        return ShowPathError(
            PathFailureText(failure.path, failure.error, "moved; left behind:").c_str());
    case FailureKind::CopiedUnconfirmed:
        return ShowUnconfirmed(failure.path, "copied", failure.error);
    case FailureKind::MovedUnconfirmed:
        return ShowUnconfirmed(failure.path, "moved", failure.error);
    case FailureKind::TooLargeForFat:
        return ShowPathReason(failure.path, "4 GiB or more: too large for FAT");
    case FailureKind::NameNotForFat:
        return ShowPathReason(failure.path, "a name FAT cannot hold");
    case FailureKind::CaseClashOnFat:
        // Here otherPath is the name that clashes with this one on FAT.
        return ShowPathReason(failure.path, "on FAT the same name as " + failure.otherPath);
    case FailureKind::NotAFolder:
        return ShowPathReason(failure.path, "is not a folder");
    case FailureKind::IsAFolder:
        return ShowPathReason(failure.path, "is a folder");
    case FailureKind::IsALink:
        return ShowPathReason(failure.path, "is a link");
    case FailureKind::NotAFile:
        return ShowPathReason(failure.path, "is not a file");
    }
}

bool ShowsMessage(const Failure& failure) {
    // Keep in step with the cases of ReportFailure that return without a popup.
    return failure.kind != FailureKind::None && failure.kind != FailureKind::Stopped;
}

int ReportOutcome(const Failure& failure) {
    ReportFailure(failure);
    return Failed(failure) ? 0 : 1;
}

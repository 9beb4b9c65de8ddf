/*
 * Puts a failure into a single string, so that a test can compare it whole and a mismatch names
 * the kind in words instead of a number.
 */
#include "support/described.h"

#include <cstring>

namespace {

// The switch has no default, so a compiler that warns of unhandled enumerators points out a kind
// added without a name here. A value outside the enumeration gives "?".
const char* KindName(FailureKind kind) {
    switch (kind) {
    case FailureKind::None:
        return "None";
    case FailureKind::Stopped:
        return "Stopped";
    case FailureKind::PathTooLong:
        return "PathTooLong";
    case FailureKind::Exists:
        return "Exists";
    case FailureKind::Status:
        return "Status";
    case FailureKind::LeadsBack:
        return "LeadsBack";
    case FailureKind::IntoItself:
        return "IntoItself";
    case FailureKind::CreateDirectory:
        return "CreateDirectory";
    case FailureKind::Walk:
        return "Walk";
    case FailureKind::UnknownType:
        return "UnknownType";
    case FailureKind::Open:
        return "Open";
    case FailureKind::Create:
        return "Create";
    case FailureKind::Read:
        return "Read";
    case FailureKind::Write:
        return "Write";
    case FailureKind::RemoveDirectory:
        return "RemoveDirectory";
    case FailureKind::Unlink:
        return "Unlink";
    case FailureKind::Rename:
        return "Rename";
    case FailureKind::NoSpace:
        return "NoSpace";
    case FailureKind::SourceLeft:
        return "SourceLeft";
    case FailureKind::CopiedUnconfirmed:
        return "CopiedUnconfirmed";
    case FailureKind::MovedUnconfirmed:
        return "MovedUnconfirmed";
    case FailureKind::TooLargeForFat:
        return "TooLargeForFat";
    case FailureKind::NameNotForFat:
        return "NameNotForFat";
    case FailureKind::CaseClashOnFat:
        return "CaseClashOnFat";
    case FailureKind::NotAFolder:
        return "NotAFolder";
    case FailureKind::IsAFolder:
        return "IsAFolder";
    case FailureKind::IsALink:
        return "IsALink";
    case FailureKind::NotAFile:
        return "NotAFile";
    }
    return "?";
}

} // namespace

// The separators are written even when a path is empty: kind Open with path "/a" and no other path
// gives "Open /a | ", with the space at the end, and an expected string must have it too.
std::string Described(const Failure& failure, ErrorShown error) {
    std::string text =
        std::string(KindName(failure.kind)) + " " + failure.path + " | " + failure.otherPath;
    // The wording comes from the C library, so an expected text is best built with strerror as
    // well.
    if (error == ErrorShown::Yes)
        text += std::string(" ") + strerror(failure.error);
    return text;
}

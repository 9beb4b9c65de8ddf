#include "fileops/commands.h"

#include "dialogs/message.h"
#include "fileops/copy.h"
#include "fileops/delete.h"
#include "fileops/move.h"
#include "screen/format.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace {

constexpr int QuestionWidth = 150;
constexpr int QuestionHeight = 100;

// False for the names the commands leave alone: none, the parent, and every
// name that begins with "..".
bool MayActOn(const std::string& name) {
    return !name.empty() && name.compare(0, 2, "..") != 0;
}

// The pane's own directory may have become unreadable or unsearchable since
// it was listed: then one popup says so, and the pane keeps what it shows.
bool FolderUsable(const std::string& directory) {
    if (access(directory.c_str(), R_OK | X_OK) == 0)
        return true;
    ShowPathFailure(directory, errno);
    return false;
}

} // namespace

Relist DeleteCommand(const std::string& directory, const std::string& name) {
    if (!MayActOn(name) || !FolderUsable(directory))
        return Relist::Nothing;
    std::string question = Format(TextBufferSize, "delete \"%s\"  Ok?", name.c_str());
    if (!AskConfirm(QuestionWidth, QuestionHeight, question.c_str()))
        return Relist::Nothing;
    DeleteEntry(directory, name);
    printf("delete: %s\n", name.c_str());
    return Relist::Focused;
}

Relist CopyCommand(const std::string& directory, const std::string& name,
                   const std::string& otherDirectory) {
    if (!MayActOn(name) || directory == otherDirectory || !FolderUsable(directory))
        return Relist::Nothing;
    printf("copy: %s from %s to %s\n", name.c_str(), directory.c_str(), otherDirectory.c_str());
    CopyEntry(otherDirectory, directory, name);
    return Relist::Other;
}

Relist MoveCommand(const std::string& directory, const std::string& name,
                   const std::string& otherDirectory) {
    if (!MayActOn(name) || directory == otherDirectory || !FolderUsable(directory))
        return Relist::Nothing;
    printf("move: %s from %s to %s\n", name.c_str(), directory.c_str(), otherDirectory.c_str());
    MoveEntry(otherDirectory, directory, name);
    return Relist::Both;
}

#include "fileops/commands.h"

#include "dialogs/message.h"
#include "fileops/delete.h"
#include "fs/listing.h"
#include "screen/format.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace {

constexpr int QuestionWidth = 150;
constexpr int QuestionHeight = 100;
constexpr int SamePanesWidth = 200;
constexpr int SamePanesHeight = 100;

// The pane's own directory may have become unreadable or unsearchable since
// it was listed: then one popup says so, and the pane keeps what it shows.
bool FolderUsable(const std::string& directory) {
    if (access(directory.c_str(), R_OK | X_OK) == 0)
        return true;
    ShowPathFailure(directory, errno);
    return false;
}

// Both panes show one directory: a copy or a move there would go nowhere,
// and a message says so instead of nothing happening.
bool SamePanes(BatchOperation operation, const std::string& directory,
               const std::string& otherDirectory) {
    if (directory != otherDirectory)
        return false;
    ShowMessage(SamePanesWidth, SamePanesHeight,
                operation == BatchOperation::Move ? "Move" : "Copy", "both panes show this folder");
    return true;
}

// Runs a command's one entry as a batch of one.
void RunOne(BatchOperation operation, const std::string& directory, const std::string& name,
            const std::string& otherDirectory) {
    Batch batch{operation, directory, otherDirectory, ProgressObserver(WordsOf(operation))};
    RunBatch(batch, {name});
}

std::string DeleteQuestion(const std::vector<std::string>& names) {
    if (names.size() == 1)
        return Format(TextBufferSize, "delete \"%s\"  Ok?", names[0].c_str());
    return Format(TextBufferSize, "delete %d entries  Ok?", static_cast<int>(names.size()));
}

// What a batch has listed again after it ran, as the single commands do.
Relist Changed(BatchOperation operation) {
    switch (operation) {
    case BatchOperation::Copy:
        return Relist::Other;
    case BatchOperation::Move:
        return Relist::Both;
    case BatchOperation::Delete:
        return Relist::Focused;
    }
    return Relist::Nothing;
}

} // namespace

Relist DeleteCommand(const std::string& directory, const std::string& name) {
    return BatchCommand(BatchOperation::Delete, directory, {name}, directory);
}

Relist CopyCommand(const std::string& directory, const std::string& name,
                   const std::string& otherDirectory) {
    if (!MayActOn(name) || SamePanes(BatchOperation::Copy, directory, otherDirectory) ||
        !FolderUsable(directory))
        return Relist::Nothing;
    RunOne(BatchOperation::Copy, directory, name, otherDirectory);
    return Relist::Other;
}

Relist MoveCommand(const std::string& directory, const std::string& name,
                   const std::string& otherDirectory) {
    if (!MayActOn(name) || SamePanes(BatchOperation::Move, directory, otherDirectory) ||
        !FolderUsable(directory))
        return Relist::Nothing;
    RunOne(BatchOperation::Move, directory, name, otherDirectory);
    return Relist::Both;
}

Relist BatchCommand(BatchOperation operation, const std::string& directory,
                    const std::vector<std::string>& names, const std::string& otherDirectory) {
    for (const std::string& name : names)
        if (!MayActOn(name))
            return Relist::Nothing;
    bool delete_ = operation == BatchOperation::Delete;
    if (names.empty() || (!delete_ && SamePanes(operation, directory, otherDirectory)) ||
        !FolderUsable(directory))
        return Relist::Nothing;
    if (delete_ && !AskConfirm(QuestionWidth, QuestionHeight, DeleteQuestion(names).c_str()))
        return Relist::Nothing;
    Batch batch{operation, directory, otherDirectory, ProgressObserver(WordsOf(operation))};
    if (!CheckBatch(batch, names)) {
        if (!delete_)
            EndCopying(batch.shown); // B may have stopped the space check's walk
        return Relist::Nothing;
    }
    RunBatch(batch, names);
    return Changed(operation);
}

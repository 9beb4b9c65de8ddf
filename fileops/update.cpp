/*
 * Handles a copy whose names may already exist in the destination. TakenNames finds which are
 * there, AskTaken lets the user choose what to do about them, and UpdateEntries runs the update
 * behind the "Copying" popup and leaves a line of counts. The three do not call each other; the
 * caller carries the answers between them.
 */
#include "fileops/update.h"

#include "dialogs/help.h"
#include "dialogs/message.h"
#include "engine/plan.h"
#include "engine/update.h"
#include "engine/walk.h"
#include "fileops/copy.h"
#include "fs/listing.h"
#include "fs/paths.h"
#include "input/buttons.h"
#include "screen/format.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>

namespace {

constexpr int QuestionWidth = 200;
constexpr int QuestionHeight = 100;

} // namespace

std::vector<bool> TakenNames(const std::string& destinationDirectory,
                             const std::vector<std::string>& names) {
    std::vector<bool> taken;
    // Looked up in the folder once it is open, not by a path walked for each
    // name; by their paths where it cannot be opened.
    Fd at = OpenPassage(destinationDirectory);
    // The result has one element per name, in the same order, so both can be walked by one index.
    for (const std::string& name : names) {
        struct stat st;
        // A link counts as taken even when its target is missing, since it is not followed. A
        // lookup that fails for whatever reason counts as free.
        taken.push_back(
            at ? fstatat(at.get(), EntryName(name).c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0
               : lstat((destinationDirectory + "/" + EntryName(name)).c_str(), &st) == 0);
    }
    return taken;
}

TakenAnswer AskTaken(const std::vector<std::string>& names, size_t taken, bool batch) {
    // The single question reads names[0], so names must not be empty.
    if (!batch) {
        std::string text = Format(TextBufferSize, "%s already exists", EntryName(names[0]).c_str());
        int choice =
            AskChoice(QuestionWidth, QuestionHeight, "Copy", text.c_str(), {"Cancel", "Update"});
        // The choices are numbered from 0 in the order given, so 1 is "Update" here but "Skip" in
        // the batch question below.
        return choice == 1 ? TakenAnswer::Update : TakenAnswer::Cancel;
    }
    std::string text = Format(TextBufferSize, "%d of %d names already exist",
                              static_cast<int>(taken), static_cast<int>(names.size()));
    switch (AskChoice(QuestionWidth, QuestionHeight, "Copy", text.c_str(),
                      {"Cancel", "Skip", "Update"})) {
    case 1:
        return TakenAnswer::Skip;
    case 2:
        return TakenAnswer::Update;
    // Whatever is neither Skip nor Update cancels, so an unexpected answer changes nothing.
    default:
        return TakenAnswer::Cancel;
    }
}

std::string UpdateEnding(unsigned long long updated, unsigned long long added,
                         unsigned long long same, unsigned long long kept) {
    return Format(TextBufferSize, "updated %llu  new %llu  same %llu  kept %llu", updated, added,
                  same, kept);
}

int UpdateEntries(const std::string& destinationDirectory, const std::string& sourceDirectory,
                  const std::vector<std::string>& names) {
    ProgressObserver shown(CopyingWords);
    UpdateCounts counts;
    // All names go through one UpdateTree call, so this is a single operation to the popup. The
    // lambda fills counts by reference, and they are read only after it has run.
    int result = RunCopyingBehind(shown, [&](const Observer& observer) {
        return UpdateTree(destinationDirectory, sourceDirectory, names, observer, counts,
                          [&](const std::string& name) {
                              printf("copy: %s from %s to %s\n", name.c_str(),
                                     sourceDirectory.c_str(), destinationDirectory.c_str());
                          });
    });
    // Ends the popup before the ending line is left, so a stop message comes first.
    EndCopying(shown);
    // The counts are told only after a success, and not when the program is about to quit.
    if (result && !QuitRequested())
        LeaveEndingLine(UpdateEnding(counts.updated, counts.added, counts.same, counts.kept));
    return result;
}

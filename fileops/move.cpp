#include "fileops/move.h"

#include "engine/move.h"
#include "fileops/copy.h"
#include "fileops/progress.h"

namespace {

const CopyWords MovingWords = {MovingTitle, "Move", "move stopped"};

} // namespace

int MoveEntry(const std::string& destinationDirectory, const std::string& sourceDirectory,
              const std::string& name) {
    return RunCopying(MovingWords, [&](const Observer& observer) {
        return MoveTree(destinationDirectory, sourceDirectory, name, observer);
    });
}

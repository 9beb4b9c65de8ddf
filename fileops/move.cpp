#include "fileops/move.h"

#include "engine/move.h"
#include "fileops/report.h"

int MoveEntry(const std::string& destinationDirectory, const std::string& sourceDirectory,
              const std::string& name) {
    return ReportOutcome(MoveTree(destinationDirectory, sourceDirectory, name));
}

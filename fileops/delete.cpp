/*
 * Deletes one entry through RemoveTree and reports how that went.
 */
#include "fileops/delete.h"

#include "engine/remove.h"
#include "fileops/report.h"

int DeleteEntry(const std::string& directory, const std::string& name) {
    return ReportOutcome(RemoveTree(directory, name, Observer()));
}

#include "fileops/copy.h"

#include "fileops/progress.h"
#include "fileops/report.h"
#include "input/buttons.h"

namespace {

// Draws the "Copying" popup for each file and its bar as the blocks go.
struct ProgressObserver {
    Progress progress;
    Observer observer;

    ProgressObserver() {
        observer.fileStarted = [this](const std::string& source, off_t size) {
            progress = StartProgress(source.c_str(), size);
        };
        observer.bytesDone = [this](size_t bytes) { AdvanceProgress(progress, bytes); };
        // A quit request (at power-off, say) does not wait for the copy.
        observer.goOn = [] { return !PollQuitRequest(); };
    }
    ProgressObserver(const ProgressObserver&) = delete;
    ProgressObserver& operator=(const ProgressObserver&) = delete;
};

} // namespace

int CopyEntry(const std::string& destinationDirectory, const std::string& sourceDirectory,
              const std::string& name) {
    ProgressObserver shown;
    return ReportOutcome(CopyTree(destinationDirectory, sourceDirectory, name, shown.observer));
}

int CopyFile(const std::string& destination, const std::string& source) {
    ProgressObserver shown;
    return ReportOutcome(CopyFileData(destination, source, shown.observer));
}

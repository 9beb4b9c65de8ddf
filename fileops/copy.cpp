#include "fileops/copy.h"

#include "fileops/report.h"
#include "input/buttons.h"

ProgressObserver::ProgressObserver() {
    observer.fileStarted = [this](const std::string& source, off_t size) {
        PopupFileStarted(popup, source, size);
    };
    observer.bytesDone = [this](size_t bytes) { PopupBytesDone(popup, bytes); };
    // A quit request (at power-off, say) does not wait for the copy.
    observer.goOn = [] { return !PollQuitRequest(); };
}

namespace {

// The popup ends on the last file's picture, also behind a failure's message.
int Finish(ProgressObserver& shown, const Failure& failure) {
    ShowPopup(shown.popup);
    return ReportOutcome(failure);
}

} // namespace

int CopyEntry(const std::string& destinationDirectory, const std::string& sourceDirectory,
              const std::string& name) {
    ProgressObserver shown;
    return CopyEntryBehind(destinationDirectory, sourceDirectory, name, shown);
}

int CopyEntryBehind(const std::string& destinationDirectory, const std::string& sourceDirectory,
                    const std::string& name, ProgressObserver& shown) {
    return Finish(shown, CopyTree(destinationDirectory, sourceDirectory, name, shown.observer));
}

int CopyFile(const std::string& destination, const std::string& source) {
    ProgressObserver shown;
    return Finish(shown, CopyFileData(destination, source, shown.observer));
}

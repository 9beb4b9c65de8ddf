#include "fileops/copy.h"

#include "dialogs/message.h"
#include "fileops/report.h"
#include "input/buttons.h"

ProgressObserver::ProgressObserver(const char* title) {
    popup.title = title;
    observer.fileStarted = [this](const std::string& source, off_t size) {
        PopupFileStarted(popup, source, size);
    };
    observer.bytesDone = [this](size_t bytes) { PopupBytesDone(popup, bytes); };
    observer.goOn = [this] {
        asked = true;
        // A quit request (at power-off, say) does not wait for the copy.
        if (PollQuitRequest())
            return false;
        // The browser acts on the fired flags of its own frame's poll, so
        // polling here starts no command; a B held since before the copy is
        // no new press and stops nothing.
        PollButtons();
        stoppedByB = ButtonState.fired[B] != 0;
        return !stoppedByB;
    };
}

const CopyWords CopyingWords = {CopyingTitle, "Copy", "copy stopped"};

int RunCopyingBehind(ProgressObserver& shown, const CopyWords& words,
                     const std::function<Failure(const Observer&)>& operation) {
    Failure failure = operation(shown.observer);
    // The popup ends on the last file's picture, also behind a message.
    ShowPopup(shown.popup);
    int result = ReportOutcome(failure);
    if (failure.kind == FailureKind::Stopped && shown.stoppedByB)
        ShowMessage(ErrorWidth, ErrorHeight, words.stopTitle, words.stopText);
    if (shown.asked)
        WaitButtonsReleased();
    return result;
}

int RunCopying(const CopyWords& words, const std::function<Failure(const Observer&)>& operation) {
    ProgressObserver shown(words.popupTitle);
    return RunCopyingBehind(shown, words, operation);
}

int CopyEntry(const std::string& destinationDirectory, const std::string& sourceDirectory,
              const std::string& name) {
    ProgressObserver shown;
    return CopyEntryBehind(destinationDirectory, sourceDirectory, name, shown);
}

int CopyEntryBehind(const std::string& destinationDirectory, const std::string& sourceDirectory,
                    const std::string& name, ProgressObserver& shown) {
    return RunCopyingBehind(shown, CopyingWords, [&](const Observer& observer) {
        return CopyTree(destinationDirectory, sourceDirectory, name, observer);
    });
}

int CopyFile(const std::string& destination, const std::string& source) {
    return RunCopying(CopyingWords, [&](const Observer& observer) {
        return CopyFileData(destination, source, observer);
    });
}

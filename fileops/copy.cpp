#include "fileops/copy.h"

#include "dialogs/message.h"
#include "fileops/report.h"
#include "input/buttons.h"

const CopyWords CopyingWords = {CopyingTitle, "Copy", "copy stopped"};
const CopyWords MovingWords = {MovingTitle, "Move", "move stopped"};

ProgressObserver::ProgressObserver(const CopyWords& words) : words(words) {
    // A B pressed before the copy began is no stop of it, even one whose
    // key-down still waits in the queue.
    PollQuitRequest();
    TakeQueuedPress(B);
    popup.title = words.popupTitle;
    observer.fileStarted = [this](const std::string& source, off_t size) {
        PopupFileStarted(popup, source, size);
    };
    observer.bytesDone = [this](size_t bytes) { PopupBytesDone(popup, bytes); };
    observer.planned = [this](unsigned long long files, unsigned long long bytes) {
        PopupPlanned(popup, files, bytes);
    };
    observer.flushing = [this] { PopupFlushing(popup); };
    observer.entryCopied = [this](const std::string&, const struct stat&) { copied = true; };
    observer.goOn = [this] {
        asked = true;
        // A quit request (at power-off, say) does not wait for the copy.
        if (PollQuitRequest())
            return false;
        // The browser acts on the fired flags of its own frame's poll, so
        // polling here starts no command; a B held since before the copy is
        // no new press and stops nothing. A block may take as long as a tap:
        // the poll sees one that went down and up since the last question.
        PollButtons();
        stoppedByB = ButtonState.fired[B] != 0;
        return !stoppedByB;
    };
}

int RunCopyingBehind(ProgressObserver& shown,
                     const std::function<Failure(const Observer&)>& operation, PopupShown shownBy) {
    Failure failure = operation(shown.observer);
    // The popup ends on the last file's picture, unless a message follows:
    // that shows over what the popup covered, not over a part of the popup.
    // Between the entries of a batch it is drawn when due, as within one: a
    // picture at the end of each would draw the name and the counts of every
    // small file.
    if (ShowsMessage(failure))
        RemovePopup(shown.popup);
    else if (shownBy == PopupShown::ByEntry)
        ShowPopup(shown.popup);
    return ReportOutcome(failure);
}

void EndCopying(ProgressObserver& shown) {
    // B stops at the observer's next question, which may be the batch's own
    // between two entries: the stop is the batch's, said once at its end.
    if (shown.stoppedByB) {
        RemovePopup(shown.popup);
        ShowMessage(ErrorWidth, ErrorHeight, shown.words.stopTitle, shown.words.stopText);
    }
    if (shown.asked)
        WaitButtonsReleased();
}

int RunCopying(const CopyWords& words, const std::function<Failure(const Observer&)>& operation) {
    ProgressObserver shown(words);
    int result = RunCopyingBehind(shown, operation);
    EndCopying(shown);
    return result;
}

int CopyEntry(const std::string& destinationDirectory, const std::string& sourceDirectory,
              const std::string& name) {
    ProgressObserver shown;
    int result = CopyEntryBehind(destinationDirectory, sourceDirectory, name, shown);
    EndCopying(shown);
    return result;
}

int CopyEntryBehind(const std::string& destinationDirectory, const std::string& sourceDirectory,
                    const std::string& name, ProgressObserver& shown, PublishGroup* group) {
    return RunCopyingBehind(
        shown,
        [&](const Observer& observer) {
            if (group)
                return CopyInto(*group, sourceDirectory, name, observer);
            return CopyTree(destinationDirectory, sourceDirectory, name, observer);
        },
        group ? PopupShown::ByBatch : PopupShown::ByEntry);
}

int CopyFile(const std::string& destination, const std::string& source) {
    return RunCopying(CopyingWords, [&](const Observer& observer) {
        return CopyFileData(destination, source, observer);
    });
}

#pragma once

#include "engine/copy.h"
#include "engine/plan.h"
#include "fileops/progress.h"

#include <functional>
#include <string>

// The copy as the commands run it: CopyTree and CopyFileData behind the
// "Copying" popup, each failure shown in an "Error" popup. B pressed while it
// runs stops it at the next block or entry, as the engine's stop does, and
// "copy stopped" says so; a quit request stops it without a word. When it has
// ended, the buttons are waited for to be let go, so that the B that stopped
// it, or one pressed as it ended, does not also go up a folder in the browser.

// The words of one kind of copy: the popup's title, and the title and text of
// the message after a stop by B.
struct CopyWords {
    const char* popupTitle;
    const char* stopTitle;
    const char* stopText;
};
extern const CopyWords CopyingWords;
extern const CopyWords MovingWords;

// The popup of one command, fed by the copy as it goes, and the buttons read
// at each of the copy's questions. The entries of a batch share one, so that
// its frame is drawn once and a B stops the whole batch.
struct ProgressObserver {
    const CopyWords& words;
    CopyingPopup popup;
    Observer observer;
    bool asked = false;  // the copy asked at least once: it ran
    bool copied = false; // an entry was copied, not only renamed
    bool stoppedByB = false;

    explicit ProgressObserver(const CopyWords& words = CopyingWords);
    ProgressObserver(const ProgressObserver&) = delete;
    ProgressObserver& operator=(const ProgressObserver&) = delete;
};

// The end of a command that copied behind the popup, once after all its
// entries: "copy stopped" (or the move's words) when B stopped it, and then,
// if it ran, the wait for the buttons to be let go. The message shows over
// what the popup covered.
void EndCopying(ProgressObserver& shown);

// Copies sourceDirectory/name into destinationDirectory (see CopyTree).
// Returns 1 when everything was copied, 0 after the first failure, which it
// has reported; then, as after a stop, nothing of the copy is left.
int CopyEntry(const std::string& destinationDirectory, const std::string& sourceDirectory,
              const std::string& name);
// The same behind the given popup, without its end (EndCopying); as an entry
// of a planned batch, without its plan, when given the batch's group
// (CopyInto).
int CopyEntryBehind(const std::string& destinationDirectory, const std::string& sourceDirectory,
                    const std::string& name, ProgressObserver& shown,
                    PublishGroup* group = nullptr);

// Copies the bytes of the regular file source into a new file destination,
// behind the "Copying" popup. Returns 1 when every byte was written and the new
// file closed; 0 after reporting the failure.
int CopyFile(const std::string& destination, const std::string& source);

// Runs an operation that may copy (it is handed the observer to copy with)
// the way CopyEntry runs CopyTree. Returns what ReportOutcome does.
int RunCopying(const CopyWords& words, const std::function<Failure(const Observer&)>& operation);
// Who brings the popup up to date when an operation behind it has run: the
// operation itself, or the batch it is an entry of, once after its last.
enum class PopupShown { ByEntry, ByBatch };
// The same behind the given popup, without its end (EndCopying).
int RunCopyingBehind(ProgressObserver& shown,
                     const std::function<Failure(const Observer&)>& operation,
                     PopupShown shownBy = PopupShown::ByEntry);

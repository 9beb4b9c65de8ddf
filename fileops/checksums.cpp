#include "fileops/checksums.h"

#include "dialogs/message.h"
#include "fileops/progress.h"
#include "fs/listing.h"
#include "fs/paths.h"
#include "input/buttons.h"
#include "input/key_source.h"
#include "screen/display.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>

const char* const ReadingTitle = "Reading";

namespace {

constexpr int ChecksumsWidth = 300;
constexpr int ChecksumsHeight = 140;

struct FileClose {
    int fd;
    ~FileClose() {
        if (fd >= 0)
            close(fd);
    }
};

} // namespace

std::string ChecksumText(const std::string& name, const Checksums& sums) {
    char size[32];
    snprintf(size, sizeof size, "%" PRIu64, sums.size);
    return name + "\nsize " + size + " bytes\ncrc32 " + LowerHex(sums.crc32) + "\nmd5 " +
           LowerHex(sums.md5, sizeof sums.md5) + "\nsha1 " + LowerHex(sums.sha1, sizeof sums.sha1);
}

Relist ChecksumCommand(const std::string& directory, const std::string& name) {
    std::string shown = EntryName(name);
    std::string path;
    if (!JoinPath(path, directory, shown)) {
        ShowError("path too long");
        return Relist::Nothing;
    }
    if (!MayActOn(name) || IsDirectoryEntry(name)) {
        ShowPathReason(path, "not a regular file");
        return Relist::Nothing;
    }
    // Not blocking: opening a FIFO would wait for a writer.
    FileClose file{open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY)};
    struct stat st;
    if (file.fd < 0 || fstat(file.fd, &st) != 0) {
        ShowPathFailure(path, errno);
        return Relist::Nothing;
    }
    if (!S_ISREG(st.st_mode)) {
        ShowPathReason(path, "not a regular file");
        return Relist::Nothing;
    }
    posix_fadvise(file.fd, 0, 0, POSIX_FADV_SEQUENTIAL);

    // The "Copying" popup of a job of one file, under its own title: the
    // name, the bar, the counts with the time left, and "B: stop".
    CopyingPopup popup;
    popup.title = ReadingTitle;
    // A B pressed before the reading began is no stop of it.
    PollQuitRequest();
    TakeQueuedPress(B);
    PopupPlanned(popup, 1, static_cast<unsigned long long>(st.st_size));
    PopupFileStarted(popup, path, st.st_size);
    bool stopped = false;
    Checksums sums;
    int error = ChecksumOf(file.fd, sums, [&](size_t bytes) {
        PopupBytesDone(popup, bytes);
        if (PollQuitRequest())
            return false;
        // The browser acts on its own frame's poll: polling here starts no command.
        PollButtons();
        stopped = ButtonState.fired[B] != 0;
        return !stopped;
    });
    RemovePopup(popup);
    if (error == 0) {
        // A large font wraps the sums onto more lines than the message holds:
        // it grows then, so that no digit is cut off.
        std::string text = ChecksumText(shown, sums);
        ShowMessage(ChecksumsWidth, MessageHeight(ChecksumsWidth, ChecksumsHeight, text),
                    "Checksums", text.c_str());
    } else if (error != ECANCELED) {
        ShowPathFailure(path, error);
    } else {
        SDL_Flip(Screen); // stopped: back to the picture the reading began on
    }
    // The B that stopped it, or the A or B that closed the message, starts
    // nothing in the browser.
    WaitButtonsReleased();
    return Relist::Nothing;
}

#include "fileops/checksums.h"

#include "dialogs/message.h"
#include "dialogs/popup.h"
#include "fileops/progress.h"
#include "fs/listing.h"
#include "fs/paths.h"
#include "input/buttons.h"
#include "input/key_source.h"
#include "screen/display.h"
#include "screen/row_cache.h"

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

// The popup: 200 pixels wide like the "Copying" one, its name, its bar of
// SegmentCount segments and, below the bar, the time left.
constexpr int ReadingWidth = 200;
const SDL_Color Panel = {230, 230, 230, 0};

int ReadingHeight() {
    return 3 * LineHeight + 45;
}

SDL_Rect ReadingArea() {
    return Box(CentredX(ReadingWidth), CentredY(ReadingHeight()), ReadingWidth, ReadingHeight());
}

SDL_Rect NameLine() {
    SDL_Rect area = ReadingArea();
    return Box(area.x + 10, area.y + LineHeight + 15, ReadingWidth - 20, LineHeight);
}

SDL_Rect Bar() {
    SDL_Rect area = ReadingArea();
    return Box(area.x + 10, area.y + 2 * LineHeight + 20, SegmentCount * SegmentWidth, BarHeight);
}

SDL_Rect LeftLine() {
    SDL_Rect area = ReadingArea();
    return Box(area.x + 10, area.y + 2 * LineHeight + 35, ReadingWidth - 20, LineHeight);
}

void Fill(const SDL_Rect& box, SDL_Color colour) {
    SDL_Rect r = box;
    SDL_FillRect(Screen, &r, SDL_MapRGB(Screen->format, colour.r, colour.g, colour.b));
}

void DrawSegments(int from, int to, bool white) {
    SDL_Rect bar = Bar();
    Uint8 level = white ? 255 : 50;
    Fill(Box(bar.x + from * SegmentWidth, bar.y, (to - from) * SegmentWidth, bar.h),
         {level, level, level, 0});
}

void Update(const SDL_Rect& box) {
    SDL_UpdateRect(Screen, box.x, box.y, box.w, box.h);
}

// The popup of one reading, and what the screen shows of it.
struct ReadingPopup {
    std::string name;
    uint64_t size = 0;
    uint64_t done = 0;
    Progress progress;
    Uint32 startedAt = 0;
    bool framed = false;
    int shownSegments = 0;
    std::string shownLeft;
    Uint32 shownAt = 0;
    Surface covered; // what the popup covers, put back when it goes
};

void DrawReading(ReadingPopup& popup) {
    Uint32 now = ReadClock();
    if (!popup.framed) {
        popup.covered = SaveArea(ReadingArea());
        DrawPopupFrame(-1, -1, ReadingWidth, ReadingHeight(), ReadingTitle);
        SDL_Rect line = NameLine();
        DrawShaded(MainFont, popup.name.c_str(), Black, Panel, line.x, line.y, line.w, line.h,
                   Cut::KeepEnds);
        DrawSegments(0, SegmentCount, false);
        popup.framed = true;
        popup.shownSegments = 0;
        Update(ReadingArea());
    }
    int earned = popup.progress.earned;
    if (earned > popup.shownSegments) {
        DrawSegments(popup.shownSegments, earned, true);
        Update(Bar());
        popup.shownSegments = earned;
    }
    Uint32 elapsed = now - popup.startedAt;
    if (elapsed >= TimeLeftAfter && popup.done > 0) {
        std::string left = TimeLeftText(elapsed, popup.done, popup.size);
        if (left != popup.shownLeft) {
            SDL_Rect line = LeftLine();
            Fill(line, Panel);
            DrawShaded(MainFont, left.c_str(), Black, Panel, line.x, line.y, line.w, line.h);
            Update(line);
            popup.shownLeft = left;
        }
    }
    popup.shownAt = now;
}

void RemoveReading(ReadingPopup& popup) {
    if (!popup.framed)
        return;
    RestoreArea(popup.covered, ReadingArea());
    Update(ReadingArea());
    popup.covered.reset();
    popup.framed = false;
}

struct FileClose {
    int fd;
    ~FileClose() {
        if (fd >= 0)
            close(fd);
    }
};

} // namespace

std::string TimeLeftText(Uint32 elapsed, uint64_t done, uint64_t size) {
    uint64_t rest = size > done ? size - done : 0;
    uint64_t ms = done > 0 ? (static_cast<uint64_t>(elapsed) * rest + done - 1) / done : 0;
    uint64_t seconds = (ms + 999) / 1000;
    char text[48];
    snprintf(text, sizeof text, "%" PRIu64 ":%02u left", seconds / 60,
             static_cast<unsigned>(seconds % 60));
    return text;
}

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

    ReadingPopup popup;
    popup.name = shown;
    popup.size = static_cast<uint64_t>(st.st_size);
    popup.progress = StartProgress(st.st_size);
    popup.startedAt = ReadClock();
    // A B pressed before the reading began is no stop of it.
    PollQuitRequest();
    TakeQueuedPress(B);
    DrawReading(popup);
    bool stoppedByB = false;
    Checksums sums;
    int error = ChecksumOf(file.fd, sums, [&](size_t bytes) {
        popup.done += bytes;
        AdvanceProgress(popup.progress, bytes);
        if (ReadClock() - popup.shownAt >= PopupInterval)
            DrawReading(popup);
        if (PollQuitRequest())
            return false;
        // The browser acts on its own frame's poll: polling here starts no command.
        PollButtons();
        stoppedByB = ButtonState.fired[B] != 0;
        return !stoppedByB;
    });
    RemoveReading(popup);
    if (error == 0) {
        // A large font wraps the sums onto more lines than the message holds:
        // it grows then, so that no digit is cut off.
        std::string text = ChecksumText(shown, sums);
        ShowMessage(ChecksumsWidth, MessageHeight(ChecksumsWidth, ChecksumsHeight, text),
                    "Checksums", text.c_str());
    } else if (error != ECANCELED)
        ShowPathFailure(path, error);
    // The B that stopped it, or the A or B that closed the message, starts
    // nothing in the browser.
    WaitButtonsReleased();
    return Relist::Nothing;
}

#include "fileops/progress.h"

#include "dialogs/popup.h"
#include "engine/copy.h"
#include "fs/listing.h"
#include "fs/paths.h"
#include "input/key_source.h"
#include "screen/display.h"

namespace {

constexpr int PopupWidth = 200;
constexpr int PopupHeight = 80;

// Segments from and up to (not including) to, white or the empty bar's grey.
void FillSegments(int from, int to, bool white) {
    SDL_Rect box = Box(BarX + from * SegmentWidth, BarY(), (to - from) * SegmentWidth, BarHeight);
    Uint8 level = white ? 255 : 50;
    SDL_FillRect(Screen, &box, SDL_MapRGB(Screen->format, level, level, level));
}

void DrawBar(int segments) {
    FillSegments(0, SegmentCount, false);
    FillSegments(0, segments, true);
}

SDL_Rect Area() {
    return Box(CentredX(PopupWidth), CentredY(PopupHeight), PopupWidth, PopupHeight);
}

void Update(const SDL_Rect& box) {
    SDL_UpdateRect(Screen, box.x, box.y, box.w, box.h);
}

Uint32 PixelAt(int x, int y) {
    const Uint8* row = static_cast<const Uint8*>(Screen->pixels) + y * Screen->pitch;
    return reinterpret_cast<const Uint16*>(row)[x];
}

// Draws what changed since the last update, and updates just that.
void Draw(CopyingPopup& popup) {
    char name[PathMax];
    BaseName(name, popup.source.c_str(), sizeof name);
    int earned = popup.progress.earned;
    if (!popup.framed) {
        popup.covered = SaveArea(Area());
        DrawCopyingPopup(name, earned, popup.title);
        Update(Area());
        SDL_Rect box = NameBox();
        popup.panel = PixelAt(box.x, box.y);
        popup.framed = true;
    } else if (popup.shownName != name) {
        SDL_Rect box = NameBox();
        SDL_FillRect(Screen, &box, popup.panel);
        DrawText(box, name);
        DrawBar(earned);
        Update(box);
    } else if (earned < popup.shownSegments) {
        DrawBar(earned);
        Update(Box(BarX, BarY(), BarWidth, BarHeight));
    } else if (earned > popup.shownSegments) {
        FillSegments(popup.shownSegments, earned, true);
        Update(Box(BarX + popup.shownSegments * SegmentWidth, BarY(),
                   (earned - popup.shownSegments) * SegmentWidth, BarHeight));
    } else {
        return; // the screen shows it already
    }
    popup.shownName = name;
    popup.shownSegments = earned;
    popup.shownAt = ReadClock();
}

void DrawWhenDue(CopyingPopup& popup) {
    if (!popup.framed || ReadClock() - popup.shownAt >= PopupInterval)
        Draw(popup);
}

} // namespace

int BarY() {
    return 2 * LineHeight + 100;
}

SDL_Rect NameBox() {
    return Box(70, LineHeight + 95, 180, 60 - LineHeight);
}

Progress StartProgress(off_t size) {
    Progress progress;
    progress.step = size / SegmentCount;
    return progress;
}

void AdvanceProgress(Progress& progress, size_t bytes) {
    progress.count += static_cast<off_t>(bytes);
    while (progress.count > progress.step && progress.earned < SegmentCount) {
        progress.earned++;
        progress.count -= progress.step;
    }
}

const char* const CopyingTitle = "Copying";
const char* const MovingTitle = "Moving";

void DrawCopyingPopup(const char* name, int segments, const char* title) {
    DrawPopupFrame(-1, -1, PopupWidth, PopupHeight, title);
    DrawText(NameBox(), name);
    DrawBar(segments);
}

void PopupFileStarted(CopyingPopup& popup, const std::string& source, off_t size) {
    popup.source = source;
    popup.progress = StartProgress(size);
    // The next chance to draw after the start is the end of the first block,
    // which for a large file may well be longer than the interval away.
    if (size > static_cast<off_t>(BlockSize))
        Draw(popup);
    else
        DrawWhenDue(popup);
}

void PopupBytesDone(CopyingPopup& popup, size_t bytes) {
    AdvanceProgress(popup.progress, bytes);
    DrawWhenDue(popup);
}

void ShowPopup(CopyingPopup& popup) {
    if (popup.framed)
        Draw(popup);
}

void RemovePopup(CopyingPopup& popup) {
    if (!popup.framed)
        return;
    RestoreArea(popup.covered, Area());
    popup.covered.reset();
    popup.framed = false;
    popup.shownName.clear();
    popup.shownSegments = 0;
}

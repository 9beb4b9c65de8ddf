#include "fileops/progress.h"

#include "dialogs/popup.h"
#include "fs/listing.h"
#include "fs/paths.h"
#include "screen/display.h"

namespace {

constexpr int PopupWidth = 200;
constexpr int PopupHeight = 80;

void Fill(int x, int width, Uint8 r, Uint8 g, Uint8 b) {
    SDL_Rect box = Box(x, BarY(), width, BarHeight);
    SDL_FillRect(Screen, &box, SDL_MapRGB(Screen->format, r, g, b));
}

} // namespace

int BarY() {
    return 2 * LineHeight + 100;
}

Progress StartProgress(const char* sourcePath, off_t size) {
    DrawPopupFrame(-1, -1, PopupWidth, PopupHeight, "Copying");
    char name[PathMax];
    BaseName(name, sourcePath, sizeof name);
    DrawText(Box(70, LineHeight + 95, 180, 60 - LineHeight), name);
    Fill(BarX, BarWidth, 50, 50, 50);
    SDL_Flip(Screen);
    Progress progress;
    progress.step = size / SegmentCount;
    return progress;
}

void AdvanceProgress(Progress& progress, size_t bytes) {
    progress.count += static_cast<off_t>(bytes);
    int before = progress.drawn;
    while (progress.count > progress.step && progress.drawn < SegmentCount) {
        Fill(BarX + progress.drawn * SegmentWidth, SegmentWidth, 255, 255, 255);
        progress.drawn++;
        progress.count -= progress.step;
    }
    if (progress.drawn != before)
        SDL_Flip(Screen);
}

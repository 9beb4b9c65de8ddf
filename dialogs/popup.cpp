/*
 * Saves, draws and restores the parts of Screen a popup covers. A caller checks the size, saves
 * the screen, draws the frame and then its content over it, and at the end gives the copy to
 * RestoreScreen. A copy that could not be made is null, and restoring it changes no pixels.
 */
#include "dialogs/popup.h"

#include <cstdio>

namespace {

Uint32 Map(SDL_Surface* surface, Uint8 r, Uint8 g, Uint8 b) {
    return SDL_MapRGB(surface->format, r, g, b);
}

} // namespace

const char* const OkLabel = "  Ok  ";

bool RefuseTooLarge(int width, int height) {
    if (height > ScreenHeight || width > ScreenWidth) {
        puts("error: too large popup");
        return true;
    }
    return false;
}

void DrawOkButton(int x, int y) {
    DrawLabel(x, y, White, Red, OkLabel);
}

Surface SaveScreen() {
    return Surface(SDL_ConvertSurface(Screen, Screen->format, 0));
}

void RestoreScreen(Surface copy) {
    if (copy) {
        SDL_Rect all = Box(0, 0, ScreenWidth, ScreenHeight);
        SDL_UpperBlit(copy.get(), nullptr, Screen, &all);
    }
    // The flip runs even without a copy, showing whatever Screen holds.
    SDL_Flip(Screen);
}

Surface SaveArea(const SDL_Rect& area) {
    const SDL_PixelFormat* f = Screen->format;
    Surface copy(SDL_CreateRGBSurface(SDL_SWSURFACE, area.w, area.h, f->BitsPerPixel, f->Rmask,
                                      f->Gmask, f->Bmask, f->Amask));
    if (copy) {
        SDL_Rect from = area;
        SDL_UpperBlit(Screen, &from, copy.get(), nullptr);
    }
    return copy;
}

void RestoreArea(const Surface& copy, const SDL_Rect& area) {
    if (copy) {
        // SDL_UpperBlit writes the clipped rectangle back, so it gets a copy of area.
        SDL_Rect to = area;
        SDL_UpperBlit(copy.get(), nullptr, Screen, &to);
    }
}

void DrawPopupFrame(int x, int y, int width, int height, const char* title) {
    Surface frame(SDL_CreateRGBSurface(0, width, height, 16, 0, 0, 0, 0));
    if (!frame)
        return;
    SDL_FillRect(frame.get(), nullptr, Map(frame.get(), 100, 100, 255));
    SDL_Rect panel = Box(5, 5, width - 10, height - 10);
    SDL_FillRect(frame.get(), &panel, Map(frame.get(), 230, 230, 230));

    int titleWidth = TextWidth(MainFont, title);
    if (Surface text = RenderShaded(MainFont, title, Black, Grey)) {
        // Centres the title within the panel: for width 200 and a title 60 wide, x is 5 + (190 -
        // 60) / 2 = 70.
        SDL_Rect at = Box(5 + (width - 10 - titleWidth) / 2, 8, 0, 0);
        SDL_UpperBlit(text.get(), nullptr, frame.get(), &at);
    }

    // Each axis is tested by itself, so one can be centred and the other fixed.
    SDL_Rect place = Box(x == -1 ? CentredX(width) : x, y == -1 ? CentredY(height) : y, 0, 0);
    SDL_UpperBlit(frame.get(), nullptr, Screen, &place);
}

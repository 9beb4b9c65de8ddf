/*
 * Reads Screen's 16-bit pixels back as 8-bit colours and compares rectangles of them with a
 * colour. The wanted colour goes through Screen's format first, since a 16-bit pixel cannot keep
 * every bit of three 8-bit components.
 */
#include "support/pixels.h"

#include "screen/display.h"

std::ostream& operator<<(std::ostream& out, const Rgb& c) {
    return out << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

Rgb ToRgb(SDL_Color c) {
    return {c.r, c.g, c.b};
}

Rgb PixelAt(int x, int y) {
    // The pitch counts bytes and a pixel has two: with a pitch of 640, pixel (3, 2) is element
    // 643.
    Uint16 value = static_cast<Uint16*>(Screen->pixels)[y * Screen->pitch / 2 + x];
    Uint8 r, g, b;
    SDL_GetRGB(value, Screen->format, &r, &g, &b);
    return {r, g, b};
}

Rgb OnScreen(SDL_Color c) {
    Uint8 r, g, b;
    SDL_GetRGB(SDL_MapRGB(Screen->format, c.r, c.g, c.b), Screen->format, &r, &g, &b);
    return {r, g, b};
}

// An empty rectangle gives true here, and so no ink in AnyInk.
bool AllPixels(int x, int y, int width, int height, SDL_Color c) {
    Rgb want = OnScreen(c);
    for (int j = y; j < y + height; j++)
        for (int i = x; i < x + width; i++)
            if (PixelAt(i, j) != want)
                return false;
    return true;
}

bool AnyPixel(int x, int y, int width, int height, SDL_Color c) {
    Rgb want = OnScreen(c);
    for (int j = y; j < y + height; j++)
        for (int i = x; i < x + width; i++)
            if (PixelAt(i, j) == want)
                return true;
    return false;
}

bool AnyInk(int x, int y, int width, int height, SDL_Color background) {
    return !AllPixels(x, y, width, height, background);
}

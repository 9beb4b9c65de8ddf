#pragma once

#include <SDL.h>

#include <ostream>

// A pixel of Screen as 8-bit components, for comparing with the colour constants.
struct Rgb {
    int r, g, b;
    bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
    bool operator!=(const Rgb& o) const { return !(*this == o); }
};
std::ostream& operator<<(std::ostream& out, const Rgb& c);

Rgb ToRgb(SDL_Color c);
// The colour of a pixel of Screen, and the colour c as Screen would store it.
Rgb PixelAt(int x, int y);
Rgb OnScreen(SDL_Color c);
// True when every pixel of the rectangle has the colour c.
bool AllPixels(int x, int y, int width, int height, SDL_Color c);
// True when some pixel of the rectangle differs from the colour c: something
// (antialiased text, say) was drawn on that background.
bool AnyInk(int x, int y, int width, int height, SDL_Color background);
// True when some pixel of the rectangle has the colour c.
bool AnyPixel(int x, int y, int width, int height, SDL_Color c);

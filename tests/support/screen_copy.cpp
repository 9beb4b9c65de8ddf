/*
 * Reads and paints the global Screen directly as 16-bit pixels, so it must be set up first.
 */
#include "support/screen_copy.h"

#include "screen/display.h"

std::vector<Uint8> ScreenBytes() {
    std::vector<Uint8> bytes;
    const Uint8* pixels = static_cast<const Uint8*>(Screen->pixels);
    // Takes w * 2 bytes of each row, leaving out padding up to pitch.
    for (int y = 0; y < Screen->h; y++)
        bytes.insert(bytes.end(), pixels + y * Screen->pitch,
                     pixels + y * Screen->pitch + Screen->w * 2);
    return bytes;
}

void PaintPattern() {
    for (int y = 0; y < Screen->h; y++)
        for (int x = 0; x < Screen->w; x++)
            static_cast<Uint16*>(Screen->pixels)[y * Screen->pitch / 2 + x] =
                static_cast<Uint16>(x * 7 + y * 131 + 1);
}

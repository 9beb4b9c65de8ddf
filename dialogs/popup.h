#pragma once

#include "screen/display.h"
#include "screen/text.h"

#include <SDL.h>

#include <string>
#include <vector>

// The drawing operations every popup is made of. None of them flips the
// screen except RestoreScreen: a popup composes itself, then flips once.

// A copy of Screen in its own pixel format; null when it cannot be made.
Surface SaveScreen();

// Copies the saved picture back over the whole screen, flips, and frees it.
void RestoreScreen(Surface copy);

// A copy of one part of Screen, in its pixel format; null when it cannot be made.
Surface SaveArea(const SDL_Rect& area);
// Copies a part saved with SaveArea back where it was, on Screen only: the
// display shows it at the next flip.
void RestoreArea(const Surface& copy, const SDL_Rect& area);

// The framed box with its centred title: a border of (100, 100, 255), a panel
// of (230, 230, 230), the title black on grey. x or y of -1 centres the box.
void DrawPopupFrame(int x, int y, int width, int height, const char* title);

// A popup wider or higher than the screen is refused: prints
// "error: too large popup" and returns true.
bool RefuseTooLarge(int width, int height);

// The label of the popups' Ok button, and the button itself, white on red.
extern const char* const OkLabel;
void DrawOkButton(int x, int y);

// Where a centred popup of the given size begins.
inline int CentredX(int width) {
    return (ScreenWidth - width) / 2;
}
inline int CentredY(int height) {
    return (ScreenHeight - height) / 2;
}

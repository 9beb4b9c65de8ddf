#pragma once

#include "app/display.h"

#include <SDL.h>

#include <string>
#include <vector>

// The drawing operations every popup is made of. None of them flips the
// screen except RestoreScreen: a popup composes itself, then flips once.

constexpr int LineSlotSize = 80; // a line holds at most 79 bytes of text
constexpr int TextLineSlots = 60;

// A box x, y, width, height, computed with int arithmetic and stored into the
// fields of an SDL_Rect.
SDL_Rect Box(int x, int y, int width, int height);

// A copy of Screen in its own pixel format; null when it cannot be made.
Surface SaveScreen();

// Copies the saved picture back over the whole screen, flips, and frees it.
void RestoreScreen(Surface copy);

// The framed box with its centred title: a border of (100, 100, 255), a panel
// of (230, 230, 230), the title black on grey. x or y of -1 centres the box.
void DrawPopupFrame(int x, int y, int width, int height, const char* title);

// Breaks the text into lines that fit the box, at any character boundary.
// Returns the index of the last line filled, or -1 (after printing why) for a
// text whose first bytes it cannot take as a character.
int WrapText(int width, int height, const char* text, std::vector<std::string>& lines);

// Draws the wrapped text in the box, black, lines left-aligned.
void DrawText(const SDL_Rect& box, const char* text);

// Draws the text on a solid background exactly as large as the text.
void DrawLabel(int x, int y, SDL_Color foreground, SDL_Color background, const char* text);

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

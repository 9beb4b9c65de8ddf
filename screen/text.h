#pragma once

#include "screen/display.h"

#include <SDL.h>

#include <string>
#include <vector>

// Text laid out and drawn on Screen in MainFont; nothing here flips.

constexpr int LineSlotSize = 80; // a line holds at most 79 bytes of text
constexpr int TextLineSlots = 60;

// A box x, y, width, height, computed with int arithmetic and stored into the
// fields of an SDL_Rect.
SDL_Rect Box(int x, int y, int width, int height);

// Breaks the text into lines that fit the box, at any character boundary.
// Returns the index of the last line filled, or -1 (after printing why) for a
// text whose first bytes it cannot take as a character.
int WrapText(int width, int height, const char* text, std::vector<std::string>& lines);

// Draws the wrapped text in the box, black, lines left-aligned.
void DrawText(const SDL_Rect& box, const char* text);

// Draws the text on a solid background exactly as large as the text.
void DrawLabel(int x, int y, SDL_Color foreground, SDL_Color background, const char* text);

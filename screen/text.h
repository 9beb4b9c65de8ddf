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

// U+2026, where a cut name or title left characters out.
extern const char* const Ellipsis;

// The name as it fits a row `width` pixels wide in the font: the name itself
// when it fits; otherwise its start, Ellipsis and its end. The end is the
// last dot with what follows it, when that is at most 8 characters, and the
// 4 characters before that dot; without such an extension, the last 6
// characters; a directory's slash stays last. The start takes the rest of
// the width. An end too wide for the row leaves only Ellipsis and as much of
// the end as fits. A byte that begins no UTF-8 character counts as one, and
// no character is split.
std::string FitName(TTF_Font* font, const std::string& name, int width);

// A title as it fits `width` pixels: the text and its tail when they fit;
// otherwise Ellipsis, the longest end of the text that fits before the tail,
// and the tail whole.
std::string FitTitle(TTF_Font* font, const std::string& text, const std::string& tail, int width);

// Draws the text on a solid background exactly as large as the text.
void DrawLabel(int x, int y, SDL_Color foreground, SDL_Color background, const char* text);

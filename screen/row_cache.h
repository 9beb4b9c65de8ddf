#pragma once

#include "screen/display.h"

// Texts rendered shaded and kept in Screen's pixel format. The browser draws
// the same rows again and again; kept ready, a row costs one plain blit
// instead of a rendering and a conversion from the renderer's 8-bit colours.
// A kept row is the part of the rendered text that a draw can show, keyed by
// font, text, both colours and that part's size; when RowCacheSize rows are
// kept, the one drawn longest ago makes room.

constexpr int RowCacheSize = 128;

// How a text wider than its place is cut: at the place's right edge; to its
// start, "…" and its end (FitName), so that a name keeps its extension; or to
// "…" and its end (FitTitle), so that a path shows its last folder.
enum class Cut { Right, KeepEnds, KeepEnd };

// Draws exactly what BlitText(RenderShaded(font, shown, fg, bg), x, y, width,
// height) draws, where shown is the text and its tail, cut as asked, rendering
// it only when it is not kept. A text is measured only when its rendering is
// too wide. A cut to the end (KeepEnd) keeps the tail whole.
void DrawShaded(TTF_Font* font, const char* text, SDL_Color fg, SDL_Color bg, int x, int y,
                int width, int height, Cut cut = Cut::Right, const char* tail = "");

// The whole text, as BlitText(RenderShaded(font, text, fg, bg), x, y).
void DrawShaded(TTF_Font* font, const char* text, SDL_Color fg, SDL_Color bg, int x, int y);

// Frees every kept row. A kept row belongs to one font and one screen:
// InitGraphics and Shutdown call this.
void ClearRowCache();

int KeptRowCount();

#pragma once

#include <SDL.h>

#include <vector>

// The bytes of Screen's pixels, row by row, for exact before-and-after checks.
std::vector<Uint8> ScreenBytes();

// Paints Screen with a pattern no popup draws, so that what a popup covers and
// what it leaves alone can both be told.
void PaintPattern();

#pragma once

#include <sys/types.h>

// The "Copying" popup with its bar of 20 segments: the only thing the file
// operations draw themselves. It stays on the screen until the browser's next
// full redraw.

constexpr int SegmentCount = 20;
constexpr int BarX = 70;
constexpr int BarWidth = 180;
constexpr int SegmentWidth = 9;
constexpr int BarHeight = 10;

// The y of the bar, below the file's name.
int BarY();

// The progress of one file: a segment is earned by each step of bytes beyond
// the first, step being a twentieth of the size.
struct Progress {
    off_t step = 0;
    off_t count = 0; // bytes written and not yet paid out in segments
    int drawn = 0;
};

// Draws the popup with the base name of the source and the empty bar, flips,
// and returns the progress of a file of the given size.
Progress StartProgress(const char* sourcePath, off_t size);

// Adds the bytes of one written block and draws every segment they earn,
// flipping once when any were drawn.
void AdvanceProgress(Progress& progress, size_t bytes);

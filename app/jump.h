#pragma once

#include "app/pane.h"

#include <SDL.h>

#include <string>

// Jumps by first letter. An entry's initial is its first character, a UTF-8
// character or a byte that begins none, with the ASCII letters in one case;
// "../" has none. The list falls into runs: entries next to each other, in
// the pane's order, with the same initial, the directories' runs ending
// where the files begin.

// The index of the first entry of the next run after the selected entry;
// after the last run, the first run's. -1 when the pane has no run.
int NextRunStart(const Pane& pane);

// The index of the first entry of the selected entry's run, or of the run
// before it when the entry is that first one; before the first run, the
// last run's. -1 when the pane has no run.
int RunStartBefore(const Pane& pane);

// Select with Down and with Up: places the entry found. Returns 1 when the
// pane has a run to jump to, 0 when it has none and nothing moved.
int JumpDown(Pane& pane);
int JumpUp(Pane& pane);

// The initial of the entry as it is shown: an ASCII letter in upper case,
// a byte that begins no character as "?"; empty for "../".
std::string InitialOf(const char* entry);

// The box that shows the initial large over the pane's rows at x: in the
// middle of the rows, moved below the selected row (or above it, when there
// is no room below) so that it never covers it.
// The box is square, as high as the large font's line and at least twice
// the row height, with a margin.
SDL_Rect InitialBoxPlace(const Pane& pane, int x);
void DrawInitialBox(const SDL_Rect& place, const std::string& initial);

/*
 * Finds where runs of entries begin by comparing each entry with its nearest predecessor, so no
 * index of runs is stored and a changed listing needs no upkeep. A jump searches from the selected
 * row, wraps round the list once and hands the index found to PlaceEntry. The remaining code turns
 * an entry's first character into text and paints it in a framed box that keeps clear of the
 * selected row. Only the jumps change the pane.
 */
#include "app/jump.h"

#include "fs/listing.h"
#include "screen/display.h"
#include "screen/row_cache.h"
#include "screen/utf8.h"

#include <algorithm>
#include <cstring>

namespace {

bool IsParent(const char* entry) {
    return strcmp(entry, "../") == 0;
}

char Folded(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// The byte length of the entry's initial.
int InitialLength(const char* entry) {
    // SequenceLength gives 0 for a byte that begins no character; counting it as 1 lets such bytes
    // still form runs.
    return std::max(SequenceLength(entry), 1);
}

bool SameInitial(const char* a, const char* b) {
    int length = InitialLength(a);
    if (length != InitialLength(b))
        return false;
    if (length == 1)
        return Folded(a[0]) == Folded(b[0]);
    return memcmp(a, b, length) == 0;
}

// The entry before index i that has an initial, or -1.
int EntryBefore(const Pane& pane, int i) {
    for (i--; i >= 0; i--)
        if (!IsParent(pane.entries[i]))
            return i;
    return -1;
}

// True when the entry at i begins a run: it has an initial, and the entry
// before it (passing over "../") has another one or is a directory where
// this is a file.
bool StartsRun(const Pane& pane, int i) {
    const char* entry = pane.entries[i];
    if (IsParent(entry))
        return false;
    int before = EntryBefore(pane, i);
    if (before < 0)
        return true;
    const char* previous = pane.entries[before];
    // Entries "../", "Apple", "avocado", "Bean", all files, start runs at 1 and 3: index 2 folds
    // to the same A as index 1.
    return IsDirectoryEntry(previous) != IsDirectoryEntry(entry) || !SameInitial(previous, entry);
}

int Selected(const Pane& pane) {
    return pane.topIndex + pane.cursorRow;
}

int Jump(Pane& pane, int index) {
    if (index < 0)
        return 0;
    PlaceEntry(pane, index);
    return 1;
}

} // namespace

int NextRunStart(const Pane& pane) {
    int from = Selected(pane);
    for (int i = from + 1; i < pane.entryCount; i++)
        if (StartsRun(pane, i))
            return i;
    // The wrap includes the selected entry itself, so a pane with a single run still finds that
    // run's start.
    for (int i = 0; i <= from && i < pane.entryCount; i++)
        if (StartsRun(pane, i))
            return i;
    return -1;
}

int RunStartBefore(const Pane& pane) {
    int from = Selected(pane);
    // Starting just above the selection finds the current run's start from inside it, and the
    // previous run's from its first entry. With starts at 1 and 3, index 2 gives 1, and index 1
    // wraps to 3.
    for (int i = std::min(from, pane.entryCount) - 1; i >= 0; i--)
        if (StartsRun(pane, i))
            return i;
    for (int i = pane.entryCount - 1; i >= from && i >= 0; i--)
        if (StartsRun(pane, i))
            return i;
    return -1;
}

int JumpDown(Pane& pane) {
    return Jump(pane, NextRunStart(pane));
}

int JumpUp(Pane& pane) {
    return Jump(pane, RunStartBefore(pane));
}

std::string InitialOf(const char* entry) {
    if (IsParent(entry) || !*entry)
        return "";
    if (SequenceLength(entry) == 0)
        return "?";
    std::string initial(entry, InitialLength(entry));
    // Folding leaves a multibyte character intact, since its lead byte is outside a to z.
    initial[0] = Folded(initial[0]);
    return initial;
}

SDL_Rect InitialBoxPlace(const Pane& pane, int x) {
    int side = std::max(2 * LineHeight, TTF_FontHeight(LargeFont())) + 4;
    int rowsTop = RowY(0), rowsBottom = RowY(VisibleRows) + LineHeight;
    int y = (rowsTop + rowsBottom - side) / 2;
    int cursorTop = RowY(pane.cursorRow), cursorBottom = cursorTop + LineHeight;
    // Only a centred box that overlaps the selected row moves, leaving a one-pixel gap on
    // whichever side it lands.
    if (y < cursorBottom && cursorTop < y + side) {
        y = cursorBottom + 1;
        if (y + side > rowsBottom)
            y = cursorTop - 1 - side;
    }
    return {static_cast<Sint16>(x + (NameWidth(pane) - side) / 2), static_cast<Sint16>(y),
            static_cast<Uint16>(side), static_cast<Uint16>(side)};
}

void DrawInitialBox(const SDL_Rect& place, const std::string& initial) {
    SDL_Rect box = place;
    SDL_FillRect(Screen, &box, SDL_MapRGB(Screen->format, Blue.r, Blue.g, Blue.b));
    SDL_Rect inside = {static_cast<Sint16>(place.x + 1), static_cast<Sint16>(place.y + 1),
                       static_cast<Uint16>(place.w - 2), static_cast<Uint16>(place.h - 2)};
    SDL_FillRect(Screen, &inside, SDL_MapRGB(Screen->format, White.r, White.g, White.b));
    // Centred, and cut to the inside of the frame.
    TTF_Font* font = LargeFont();
    // A glyph wider than the box would get a start left of the frame, so it is held at the inner
    // edge and loses its right side. With place.x 100 and width 40, text 50 wide starts at 101
    // instead of 95 and is cut to 38.
    int x = std::max<int>(inside.x, place.x + (place.w - TextWidth(font, initial.c_str())) / 2);
    int y = std::max<int>(inside.y, place.y + (place.h - TTF_FontHeight(font)) / 2);
    DrawShaded(font, initial.c_str(), Blue, White, x, y, inside.x + inside.w - x,
               inside.y + inside.h - y);
}

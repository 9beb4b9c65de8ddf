#pragma once

#include <SDL.h>

#include <string>

// The on-screen chord keyboard: the direction keys, held, choose one of nine
// cells; X, Y, B or A types one of the cell's four characters; L and R switch
// the layer. It reads the keys itself (through ReadKeyState), with the same
// key for each button as the button poller, and keeps its own chord memory,
// which only TakeHeldChordKeys fills from the poller's last state.

constexpr int KeyboardImageCount = 18;
constexpr int KeyboardSize = 150;    // the keyboard area is 150 x 150 pixels
constexpr int CellPitch = 43;        // the cells' spacing in the area
constexpr int HighlightSize = 64;    // a highlighted cell, and its pitch on the sheet
constexpr int KeyboardPathMax = 127; // the longest picture path that is loaded

// The eighteen pictures, in load order; layer n draws 3n + 1 (background) and
// 3n + 2 (highlight sheet). Each name is appended to the caller's directory.
extern const char* const KeyboardImageNames[KeyboardImageCount];

struct KeyboardPoint {
    int x = 0;
    int y = 0;
};

// The keyboard's state, one for the program, never reset between text entries.
extern SDL_Surface* KeyboardImages[KeyboardImageCount]; // owned while imagesLoaded
extern int imagesLoaded;
extern SDL_Surface* keyboardSurface; // where the keyboard draws; not owned
extern KeyboardPoint keyboardOrigin; // top-left corner of the area on keyboardSurface
extern int cellColumn;               // 0 Left, 1 no horizontal direction, 2 Right
extern int cellRow;                  // 0 Up, 1 no vertical direction, 2 Down
extern int numsBit;                  // layer bit of weight 2, toggled by L
extern int capsBit;                  // layer bit of weight 1, toggled by R
extern int chordKeysDown;            // a chord key was down at the last read or entry start

// Loads the eighteen pictures from the directory unless they are loaded, with
// SDL_image, which the first call opens. Returns 1; 0 when a picture cannot
// be loaded (every one, without SDL_image) or its path is longer than
// KeyboardPathMax, with nothing loaded and problem set to the picture's path
// and why, on two lines.
int LoadKeyboardImages(const char* directory, std::string& problem);

// Frees the pictures if they are loaded.
void FreeKeyboardImages();

// Draws on the surface from now on, with the area in its bottom-right corner.
void SetKeyboardSurface(SDL_Surface* surface);

// Puts the area at (dx, dy) from the bottom-right corner of the surface.
void SetKeyboardOffset(int dx, int dy);

// Draws the current layer with the chosen cell highlighted; does not flip.
void DrawKeyboard();

// Reads the keys once: 0 nothing, 1 Select, 2 Start, otherwise a KeyTable code.
// Does not pump SDL events.
int ReadChordKey();

// Counts the chord keys that ButtonState.current holds down as a chord that
// is already taken, so that nothing is typed until they are let go. The text
// entry calls it after the wait that opens it: that wait ends once no button
// fires, which leaves a face button that opened the entry (with Select,
// which is let go first) still down, and its first read would type it.
void TakeHeldChordKeys();

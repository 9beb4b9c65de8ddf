#pragma once

#include "screen/display.h"

#include <SDL.h>
#include <sys/types.h>

#include <cstddef>
#include <string>

// The "Copying" popup with the name of the file being copied and a bar of 20
// segments: the only thing the file operations draw themselves. It stays on
// the screen until the browser's next full redraw, or until a message follows
// the copy, which first puts back what the popup covered.

constexpr int SegmentCount = 20;
constexpr int BarX = 70;
constexpr int BarWidth = 180;
constexpr int SegmentWidth = 9;
constexpr int BarHeight = 10;

// After the popup first appears, the screen is brought up to date with it at
// most this often, in milliseconds: about 15 times a second, which a person
// cannot tell from every file and segment, and which a copy of thousands of
// small files does not pay for with a picture of each.
constexpr Uint32 PopupInterval = 1000 / 15;

// The y of the bar, below the file's name.
int BarY();
// The box of the file's name; the bar lies inside it.
SDL_Rect NameBox();

// The progress of one file: a segment is earned by each step of bytes beyond
// the first, step being a twentieth of the size.
struct Progress {
    off_t step = 0;
    off_t count = 0; // bytes written and not yet paid out in segments
    int earned = 0;
};

Progress StartProgress(off_t size);
// Adds the bytes of one written block and pays out the segments they earn.
void AdvanceProgress(Progress& progress, size_t bytes);

// The popup's title while a copy runs, and while a move copies across file systems.
extern const char* const CopyingTitle;
extern const char* const MovingTitle;

// Draws the whole popup onto Screen: frame, title, the name and a bar with
// the given number of white segments. Updates nothing on the display.
void DrawCopyingPopup(const char* name, int segments, const char* title = CopyingTitle);

// The popup of one command: the file it copies now, and what the screen
// shows of it.
struct CopyingPopup {
    const char* title = CopyingTitle;
    std::string source;    // the file being copied
    Progress progress;     // of that file
    bool framed = false;   // the frame and title are on the screen
    Uint32 panel = 0;      // the frame's panel as a pixel of Screen, read back: the frame is
                           // drawn on a surface of its own, and this is what the blit made of it
    std::string shownName; // the base name on the screen
    int shownSegments = 0; // white segments on the screen
    Uint32 shownAt = 0;    // ReadClock of the last update
    Surface covered;       // what the frame covers, saved as it was first drawn
};

// A file of the given size begins. The first file of a command draws the
// popup whole and shows it at once; a file of more than one block shows its
// name at once too; others show when the interval has passed.
void PopupFileStarted(CopyingPopup& popup, const std::string& source, off_t size);
// One block of the file was written: its segments are earned, and shown when
// the interval has passed.
void PopupBytesDone(CopyingPopup& popup, size_t bytes);
// Brings the screen up to date with the popup now, whatever the interval: at
// the end of a command, so that it ends on the last file's picture.
void ShowPopup(CopyingPopup& popup);
// Puts back on Screen what the popup covers, so that a message drawn next
// shows over the picture the copy began on, and updates nothing: the message's
// flip shows both. A later file draws the popup whole again.
void RemovePopup(CopyingPopup& popup);

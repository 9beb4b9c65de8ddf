#pragma once

#include "dialogs/help.h"
#include "screen/display.h"

#include <SDL.h>
#include <sys/types.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

// The "Copying" popup of one job: under its title the name of the file being
// copied, a bar of 20 segments for the whole job's bytes, and a line of
// counts, "%d of %d  %s of %s  %s left" (files begun of all files, bytes
// written of all bytes, the time left once the job has run EstimateAfter),
// or "writing to the card" while the copy flushes the card. While it is up
// the help bar reads "B: stop". It is the only thing the file operations
// draw themselves, and it stays on the screen until the browser's next full
// redraw, or until a message follows the copy, which first puts back what
// the popup covered.

constexpr int PopupWidth = 240;
constexpr int SegmentCount = 20;
constexpr int SegmentWidth = 11;
constexpr int BarWidth = SegmentCount * SegmentWidth;
constexpr int BarX = (ScreenWidth - BarWidth) / 2;
constexpr int BarHeight = 10;

// After the popup first appears, the screen is brought up to date with it at
// most this often, in milliseconds: about 15 times a second, which a person
// cannot tell from every file and segment, and which a copy of thousands of
// small files does not pay for with a picture of each.
constexpr Uint32 PopupInterval = 1000 / 15;

// The time left is told once the copy has run this long, in milliseconds:
// before that its pace says little.
constexpr Uint32 EstimateAfter = 2000;
// Each file counts as this much work besides its bytes, so that a tree of
// many small files, whose cost is mostly per file, is not promised too early.
constexpr unsigned long long FileWork = 4096;

// The popup's height for the fonts: what its lines take, at most 100.
int PopupHeight();
SDL_Rect PopupArea();
// The line of the file's name, the y of the bar below it, and the box of the
// count lines below the bar (room for two lines of SmallFont).
SDL_Rect NameBox();
int BarY();
SDL_Rect CountBox();

// The whole job as the popup knows it.
struct JobProgress {
    unsigned long long files = 0, bytes = 0; // the plan's, or what began so far without one
    bool planned = false;
    unsigned long long filesBegun = 0;
    unsigned long long bytesDone = 0; // written, of all files
    bool started = false;             // the copy's first step has come
    Uint32 startedAt = 0;             // ReadClock then
    bool flushing = false;            // the copy flushes the card
};

// Segments of the bar for done of total, 0 to SegmentCount: full only when
// done reaches total; an empty job is full.
int JobSegments(unsigned long long done, unsigned long long total);
// A time as m:ss, or h:mm:ss from an hour on.
std::string ClockText(unsigned long long seconds);
// The seconds left at now, counted up, by the pace so far with FileWork for
// each file; -1 before EstimateAfter, before any work is done, and once
// all of it is.
long long SecondsLeft(const JobProgress& job, Uint32 now);
// The text of the count box at now: one line, or two where the time left
// does not fit beside the counts in the popup's width less 20 pixels.
std::vector<std::string> CountLines(const JobProgress& job, Uint32 now);

// The popup's title while a copy runs, and while a move copies across file systems.
extern const char* const CopyingTitle;
extern const char* const MovingTitle;

// Draws the whole popup onto Screen: frame, title, the name, a bar with the
// given number of white segments and the count lines. Updates nothing on
// the display.
void DrawCopyingPopup(const char* name, int segments, const std::vector<std::string>& counts,
                      const char* title = CopyingTitle);

// The popup of one command, and what the screen shows of it.
struct CopyingPopup {
    const char* title = CopyingTitle;
    JobProgress job;
    std::string source;    // the file being copied
    bool framed = false;   // the frame and title are on the screen
    Uint32 panel = 0;      // the frame's panel as a pixel of Screen, read back: the frame is
                           // drawn on a surface of its own, and this is what the blit made of it
    std::string shownName; // the base name on the screen, as fitted
    int shownSegments = 0; // white segments on the screen
    std::vector<std::string> shownCounts;
    Uint32 shownAt = 0;              // ReadClock of the last update
    Surface covered;                 // what the frame covers, saved as it was first drawn
    std::unique_ptr<HelpShown> help; // "B: stop" while the frame is up
};

// The job was planned: its regular files and their bytes. The copy starts.
void PopupPlanned(CopyingPopup& popup, unsigned long long files, unsigned long long bytes);
// A file of the given size begins. The first file of a command draws the
// popup whole and shows it at once; a file of more than one block shows its
// name at once too; others show when the interval has passed.
void PopupFileStarted(CopyingPopup& popup, const std::string& source, off_t size);
// One block of the file was written; shown when the interval has passed.
void PopupBytesDone(CopyingPopup& popup, size_t bytes);
// The copy is about to flush the card: "writing to the card" is shown now,
// whatever the interval, since the flush may take a while.
void PopupFlushing(CopyingPopup& popup);
// Brings the screen up to date with the popup now, whatever the interval: at
// the end of a command, so that it ends on the last file's picture.
void ShowPopup(CopyingPopup& popup);
// Puts back on Screen what the popup and its help text cover, so that a
// message drawn next shows over the picture the copy began on, and updates
// nothing: the message's flip shows both. A later file draws the popup whole
// again.
void RemovePopup(CopyingPopup& popup);

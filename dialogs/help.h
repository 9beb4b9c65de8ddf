#pragma once

#include "screen/display.h"

#include <SDL.h>

#include <string>

// The help bar's row at the foot of the screen. The browser keeps its buttons
// there; whatever waits for a person shows its own buttons there for as long
// as it waits (HelpShown), and a command that ended well leaves a line there
// for the browser to show for a while (LeaveEndingLine).

// Where the help bar's texts are drawn, in SmallFont.
constexpr int HelpX = 2;
constexpr int HelpY = 230;

// The row the help texts take: the screen's width from HelpY, as high as
// SmallFont (which at the largest size reaches below the screen).
SDL_Rect HelpRow();
// The part of the row on the screen, for updates of the display.
SDL_Rect HelpRowOnScreen();

// Clears the row and draws the text in it, black on white, on Screen only.
void DrawHelpText(const char* text);

// The buttons of what waits, as the help bar shows them meanwhile.
extern const char* const QuestionHelp;  // a question with two or more buttons
extern const char* const CloseHelp;     // a message, File Info, Disk Info
extern const char* const TextEntryHelp; // the text entry with the chord keyboard
extern const char* const StopHelp;      // a copy or a move at work

// Shows a text in the help row for as long as it lives: the row as it was is
// saved and the text drawn on Screen (the owner's next flip or update shows
// it); when it goes, the row is put back on Screen, again without an update.
// A popup that puts the whole screen back itself gets the browser's row back
// with it.
class HelpShown {
  public:
    explicit HelpShown(const char* text);
    ~HelpShown();
    HelpShown(const HelpShown&) = delete;
    HelpShown& operator=(const HelpShown&) = delete;

  private:
    Surface covered_;
};

// How long an ending line stays in the help bar, in milliseconds of ReadClock,
// unless a button is pressed first.
constexpr Uint32 EndingLineTime = 3000;

// Leaves a line for the browser to show in the help bar when the command now
// running has returned ("copied 3 entries, 12M in 0:04"); a later line
// replaces an earlier one not yet taken.
void LeaveEndingLine(const std::string& text);
// The line left since the last call, and none from then on; empty when none.
std::string TakeEndingLine();

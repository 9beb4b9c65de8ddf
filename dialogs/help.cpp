/*
 * Draws the help row, lets HelpShown cover it for a scope and put it back, and passes one ending
 * line from writer to reader through a file-level string.
 */
#include "dialogs/help.h"

#include "dialogs/popup.h"

#include <algorithm>

namespace {

std::string EndingLine;

} // namespace

const char* const QuestionHelp = "A: choose   B: cancel   LEFT/RIGHT: pick";
const char* const CloseHelp = "A or B: close";
const char* const TextEntryHelp = "PAD+A B X Y: type   L/R: layer   START: done";
const char* const StopHelp = "B: stop";

SDL_Rect HelpRow() {
    return Box(0, HelpY, ScreenWidth, TTF_FontHeight(SmallFont));
}

SDL_Rect HelpRowOnScreen() {
    return Box(0, HelpY, ScreenWidth, std::min(TTF_FontHeight(SmallFont), ScreenHeight - HelpY));
}

void DrawHelpText(const char* text) {
    SDL_Rect row = HelpRow();
    SDL_FillRect(Screen, &row, SDL_MapRGB(Screen->format, Black.r, Black.g, Black.b));
    BlitText(RenderShaded(SmallFont, text, Black, White), HelpX, HelpY);
}

// The initialiser saves the row before the body draws; in the other order the copy would hold the
// help text itself.
HelpShown::HelpShown(const char* text) : covered_(SaveArea(HelpRowOnScreen())) {
    DrawHelpText(text);
}

HelpShown::~HelpShown() {
    RestoreArea(covered_, HelpRowOnScreen());
}

void LeaveEndingLine(const std::string& text) {
    EndingLine = text;
}

std::string TakeEndingLine() {
    std::string text;
    // The swap leaves EndingLine empty, so a line is handed out once.
    text.swap(EndingLine);
    return text;
}

#pragma once

#include <string>

// The two modal popups the program talks to the user with. Both save the
// screen and put it back before they return, so the caller need not redraw.

// Shows the titled text with an "  Ok  " button until A or B is pressed.
// Returns 1 after it was acknowledged, 0 when it is larger than the screen
// (after printing "error: too large popup"; nothing is drawn).
int ShowMessage(int width, int height, const char* title, const char* text);

// The height of a message of the given width that shows the whole text: the
// given height when the text fits it, else the least whole number of lines
// more that it takes, at most the screen's height.
int MessageHeight(int width, int height, const std::string& text);

// Asks the question under "Confirm" with "Cancel" and "  Ok  ", chosen with
// Left and Right and taken with A; B cancels. Returns 1 only for Ok; a popup
// larger than the screen counts as Cancel.
int AskConfirm(int width, int height, const char* text);

// True when the whole text fits the text box of a message of this size, so
// that the popup shows all of it.
bool FitsMessage(int width, int height, const std::string& text);

// Sizes of the "Error" popups: for fixed texts, and for texts that hold a path.
constexpr int ErrorWidth = 120;
constexpr int ErrorHeight = 80;
constexpr int PathErrorWidth = 150;
constexpr int PathErrorHeight = 100;

// Shows an "Error" popup of the fixed-text or the path size.
void ShowError(const char* text);
void ShowPathError(const char* text);

// "%s\n%s" with the path and the system's text for the error number, to fit
// the text box of the path-sized "Error" popup: a path too long for it is
// shortened in the middle, its two ends joined by "...", so that the error
// still shows. A heading, if given, stands on the line before the path.
std::string PathFailureText(const std::string& path, int error, const std::string& heading = "");
// The same with a reason of the caller's.
std::string PathReasonText(const std::string& path, const std::string& reason,
                           const std::string& heading = "");

// Shows PathFailureText in the path-sized "Error" popup.
void ShowPathFailure(const std::string& path, int error);
void ShowPathReason(const std::string& path, const std::string& reason);

// The "Error" popup of a change that is made but may not last a power cut:
// the path, then done ("copied", "moved", "renamed") and that the card did
// not confirm it, with the system's reason.
void ShowUnconfirmed(const std::string& path, const std::string& done, int error);

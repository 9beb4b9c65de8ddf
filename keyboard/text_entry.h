#pragma once

#include <string>

// The modal text entry: a titled popup at (5, 5) with a one-line field, and
// the chord keyboard in the bottom-right corner of the screen. It starts from
// the first capacity - 1 characters of initialText, appends typed characters
// (the one that fills the text to capacity is overwritten by the next),
// removes the last (UTF-8) character on code 8, clears on code 12, and ends
// on Start or code 13, leaving the text in output. The field shows the
// characters before the cursor, at most visibleChars and as many as fit, and
// the cursor cell. There is no cancel: a caller treats an empty or unchanged
// text as doing nothing; a quit request ends the entry with the text
// unchanged. capacity is at least 1.
// Returns 1 when the dialog ran. Returns 0 with output untouched and nothing
// left on the screen when the keyboard pictures cannot be loaded (after an
// "Error" popup naming the picture and why) or the popup is larger than the
// screen (after printing "error: too large popup").
int EditText(int popupWidth, int popupHeight, int capacity, int visibleChars, const char* title,
             const char* initialText, std::string& output);

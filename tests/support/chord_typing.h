#pragma once

#include "support/key_script.h"

#include <string>

// Appends to the script the chords that type each character (or control code)
// of the text on the chord keyboard: each chord held for one poll and released
// for one, with presses of L and R before it where it lies in another layer.
// layer is the keyboard's layer when the chords begin, and is left at the
// layer of the last chord.
void TypeChords(KeyScript& script, const std::string& text, int& layer);

// Puts the chord keyboard back as a program starts it: lower case, the centre
// cell, no chord key remembered as down.
void ResetChordKeyboard();

/*
 * Turns text into key presses by looking each character up in KeyTable, then adding the L and R
 * presses that lead to its layer, one poll with the chord and one idle poll. The layer is carried
 * from one character to the next.
 */
#include "support/chord_typing.h"

#include "keyboard/chord_keyboard.h"
#include "keyboard/key_table.h"

#include <stdexcept>

namespace {

struct Chord {
    int layer = -1, row = 0, column = 0, slot = 0;
};

// The chord of the code, in the current layer if it has one there.
Chord Find(int code, int current) {
    // The search starts at the current layer and wraps round, so a code found there costs no
    // change of layer.
    for (int k = 0; k < KeyLayers; k++) {
        int layer = (current + k) % KeyLayers;
        for (int r = 0; r < KeyRows; r++)
            for (int c = 0; c < KeyColumns; c++)
                for (int s = SlotX; s <= SlotA; s++)
                    if (KeyTable[layer][r][c][s] == code)
                        return {layer, r, c, s};
    }
    throw std::invalid_argument("no chord types code " + std::to_string(code));
}

} // namespace

void TypeChords(KeyScript& script, const std::string& text, int& layer) {
    // Indexed by slot, so the order must be that of the slots.
    const Button faces[4] = {X, Y, B, A};
    for (unsigned char ch : text) {
        Chord chord = Find(ch, layer);
        // L changes the pair of layers and R the layer within it: from 0 to 3 takes both.
        if (chord.layer / 2 != layer / 2)
            script.Press({L});
        if (chord.layer % 2 != layer % 2)
            script.Press({R});
        layer = chord.layer;
        Held held = {faces[chord.slot]};
        // The middle column and row need no direction; column 0 with row 2 adds Left and Down.
        if (chord.column != 1)
            held.push_back(chord.column == 0 ? Left : Right);
        if (chord.row != 1)
            held.push_back(chord.row == 0 ? Up : Down);
        script.Hold(held).Idle();
    }
}

void ResetChordKeyboard() {
    cellColumn = 1;
    cellRow = 1;
    numsBit = 0;
    capsBit = 0;
    chordKeysDown = 0;
}

#pragma once

#include <cstdint>

// The chord keyboard's characters: for each layer, row and column of the 3 x 3
// grid, the codes typed by X, Y, B and A, closed by a 0 that is never read.
// A code of 32 or more is a printable ASCII character; smaller codes are
// control codes (0 types nothing).
constexpr int KeyLayers = 4;  // 0 lower case, 1 upper case, 2 digits, 3 punctuation
constexpr int KeyRows = 3;    // 0 Up held, 1 no vertical direction, 2 Down held
constexpr int KeyColumns = 3; // 0 Left held, 1 no horizontal direction, 2 Right held
constexpr int KeySlots = 5;   // X, Y, B, A, then the closing 0

enum KeySlot : int { SlotX = 0, SlotY = 1, SlotB = 2, SlotA = 3 };

extern const int32_t KeyTable[KeyLayers][KeyRows][KeyColumns][KeySlots];

// The codes that ReadChordKey returns besides the table's, and the control
// codes that the text entry acts on.
constexpr int32_t CodeNothing = 0;
constexpr int32_t CodeSelect = 1;
constexpr int32_t CodeStart = 2;
constexpr int32_t CodeBackspace = 8;
constexpr int32_t CodeClear = 12;
constexpr int32_t CodeEnter = 13;
constexpr int32_t FirstPrintable = 32;

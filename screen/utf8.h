#pragma once

#include <cstddef>
#include <string>
#include <vector>

// File names are bytes and may hold anything; SDL_ttf reads past the end of a
// string that is not valid UTF-8. Every text that is measured or rendered is
// passed through this first: each byte that does not begin a well-formed
// sequence becomes U+FFFD, everything else is kept as it is.
std::string ValidUtf8(const char* text);

// Where the character that ends just before byte end of the text begins: at
// the well-formed sequence that ends there, or else at the byte before end,
// so that a byte of no sequence counts as a character of its own. end is at
// least 1 and at most the text's size.
size_t CharacterStart(const std::string& text, size_t end);

// The length of the well-formed sequence at the start of the text (a zero
// byte counts as one of length 1), or 0 when none begins there.
int SequenceLength(const char* text);

// The byte offsets at which the characters of the text begin, and its size
// last: a byte that begins no well-formed sequence counts as a character.
std::vector<size_t> CharacterStarts(const std::string& text);

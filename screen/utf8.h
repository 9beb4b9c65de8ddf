#pragma once

#include <string>

// File names are bytes and may hold anything; SDL_ttf reads past the end of a
// string that is not valid UTF-8. Every text that is measured or rendered is
// passed through this first: each byte that does not begin a well-formed
// sequence becomes U+FFFD, everything else is kept as it is.
std::string ValidUtf8(const char* text);

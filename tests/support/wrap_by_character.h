#pragma once

#include "screen/display.h"
#include "screen/text.h"

#include <cstdio>
#include <string>
#include <vector>

// WrapText as it first was: each character is added to the line and the line
// measured again, and a character that makes it too wide or too long begins
// the next line. WrapText must break every text exactly here; the unit tests
// and the fuzzer compare the two.
inline int WrapTextByCharacter(int width, int height, const char* text,
                               std::vector<std::string>& lines) {
    auto characterLength = [](unsigned char first) {
        if (first < 0x80)
            return 1;
        if (first < 0xC0) {
            puts("error: splitted letter");
            return 0;
        }
        if (first < 0xE0)
            return 2;
        if (first < 0xF0)
            return 3;
        if (first < 0xF8)
            return 4;
        puts("error: unknown letter");
        return 0;
    };
    lines.assign(1, std::string());
    int n = 0;
    auto roomForNextLine = [&] { return LineHeight * (n + 1) < height && n + 1 < TextLineSlots; };
    const char* s = text;
    while (*s) {
        if (*s == '\n') {
            if (!roomForNextLine())
                break;
            s++;
            lines.emplace_back();
            n++;
            continue;
        }
        int length = characterLength(static_cast<unsigned char>(*s));
        if (length == 0)
            return -1;
        int taken = 0;
        while (taken < length && s[taken])
            taken++;
        std::string& line = lines[n];
        bool fits = line.size() + taken <= LineSlotSize - 1;
        if (fits) {
            line.append(s, taken);
            fits = TextWidth(MainFont, line.c_str()) <= width;
            if (!fits)
                line.resize(line.size() - taken);
        }
        if (fits) {
            s += taken;
            continue;
        }
        if (!roomForNextLine())
            break;
        lines.emplace_back();
        n++;
    }
    return n;
}

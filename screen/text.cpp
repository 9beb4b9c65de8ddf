#include "screen/text.h"

#include <cstdio>

namespace {

// The byte length of the character that begins with this byte, or 0 when no
// character begins with it.
int CharacterLength(unsigned char first) {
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
}

} // namespace

SDL_Rect Box(int x, int y, int width, int height) {
    return {static_cast<Sint16>(x), static_cast<Sint16>(y), static_cast<Uint16>(width),
            static_cast<Uint16>(height)};
}

int WrapText(int width, int height, const char* text, std::vector<std::string>& lines) {
    lines.assign(1, std::string());
    int n = 0;
    // A further line begins only while its top edge lies inside the box and a
    // slot is left for it.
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
        int length = CharacterLength(static_cast<unsigned char>(*s));
        if (length == 0)
            return -1;
        int taken = 0; // a sequence cut short by the end of the text goes as far as it goes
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

void DrawText(const SDL_Rect& box, const char* text) {
    std::vector<std::string> lines;
    int last = WrapText(box.w, box.h, text, lines);
    for (int i = 0; i <= last; i++)
        BlitText(RenderBlended(MainFont, lines[i].c_str(), Black), box.x, box.y + i * LineHeight);
}

void DrawLabel(int x, int y, SDL_Color foreground, SDL_Color background, const char* text) {
    BlitText(RenderShaded(MainFont, text, foreground, background), x, y);
}

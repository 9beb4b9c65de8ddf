#include "dialogs/popup.h"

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

Uint32 Map(SDL_Surface* surface, Uint8 r, Uint8 g, Uint8 b) {
    return SDL_MapRGB(surface->format, r, g, b);
}

} // namespace

const char* const OkLabel = "  Ok  ";

bool RefuseTooLarge(int width, int height) {
    if (height > ScreenHeight || width > ScreenWidth) {
        puts("error: too large popup");
        return true;
    }
    return false;
}

void DrawOkButton(int x, int y) {
    DrawLabel(x, y, White, Red, OkLabel);
}

SDL_Rect Box(int x, int y, int width, int height) {
    return {static_cast<Sint16>(x), static_cast<Sint16>(y), static_cast<Uint16>(width),
            static_cast<Uint16>(height)};
}

Surface SaveScreen() {
    return Surface(SDL_ConvertSurface(Screen, Screen->format, 0));
}

void RestoreScreen(Surface copy) {
    if (copy) {
        SDL_Rect all = Box(0, 0, ScreenWidth, ScreenHeight);
        SDL_UpperBlit(copy.get(), nullptr, Screen, &all);
    }
    SDL_Flip(Screen);
}

void DrawPopupFrame(int x, int y, int width, int height, const char* title) {
    Surface frame(SDL_CreateRGBSurface(0, width, height, 16, 0, 0, 0, 0));
    if (!frame)
        return;
    SDL_FillRect(frame.get(), nullptr, Map(frame.get(), 100, 100, 255));
    SDL_Rect panel = Box(5, 5, width - 10, height - 10);
    SDL_FillRect(frame.get(), &panel, Map(frame.get(), 230, 230, 230));

    int titleWidth = TextWidth(MainFont, title);
    if (Surface text = RenderShaded(MainFont, title, Black, Grey)) {
        SDL_Rect at = Box(5 + (width - 10 - titleWidth) / 2, 8, 0, 0);
        SDL_UpperBlit(text.get(), nullptr, frame.get(), &at);
    }

    SDL_Rect place = Box(x == -1 ? CentredX(width) : x, y == -1 ? CentredY(height) : y, 0, 0);
    SDL_UpperBlit(frame.get(), nullptr, Screen, &place);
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

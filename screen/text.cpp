#include "screen/text.h"

#include "screen/row_cache.h"
#include "screen/utf8.h"

#include <algorithm>
#include <cstdio>

namespace {

// The byte length of the character that begins with this byte, or 0 when no
// character begins with it.
int LeadLength(unsigned char first) {
    if (first < 0x80)
        return 1;
    if (first < 0xC0)
        return 0;
    if (first < 0xE0)
        return 2;
    if (first < 0xF0)
        return 3;
    if (first < 0xF8)
        return 4;
    return 0;
}

void ReportNoCharacter(unsigned char first) {
    puts(first < 0xC0 ? "error: splitted letter" : "error: unknown letter");
}

bool Fits(TTF_Font* font, const std::string& text, int width) {
    return TextWidth(font, text.c_str()) <= width;
}

// The largest k in [low, high] for which fits(k) holds, given that it holds
// for low; the texts tried only widen as k grows.
template <typename Fits> size_t Largest(size_t low, size_t high, Fits fits) {
    while (low < high) {
        size_t k = (low + high + 1) / 2;
        if (fits(k))
            low = k;
        else
            high = k - 1;
    }
    return low;
}

} // namespace

const char* const Ellipsis = "\xE2\x80\xA6";

namespace {

// Ellipsis, the longest end of the text that fits before the tail, the tail.
std::string KeepEnd(TTF_Font* font, const std::string& text, const std::string& tail, int width) {
    std::vector<size_t> starts = CharacterStarts(text);
    size_t count = starts.size() - 1;
    auto shown = [&](size_t kept) { return Ellipsis + text.substr(starts[count - kept]) + tail; };
    return shown(Largest(0, count, [&](size_t k) { return Fits(font, shown(k), width); }));
}

} // namespace

std::string FitTitle(TTF_Font* font, const std::string& text, const std::string& tail, int width) {
    if (Fits(font, text + tail, width))
        return text + tail;
    return KeepEnd(font, text, tail, width);
}

std::string FitName(TTF_Font* font, const std::string& name, int width) {
    if (Fits(font, name, width))
        return name;
    std::string body = name, slash;
    if (!body.empty() && body.back() == '/') {
        body.pop_back();
        slash = "/";
    }
    std::vector<size_t> starts = CharacterStarts(body);
    size_t count = starts.size() - 1;
    size_t endFrom = count > 6 ? count - 6 : 0; // in characters
    size_t dot = body.rfind('.');
    if (dot != std::string::npos) {
        size_t dotAt = std::lower_bound(starts.begin(), starts.end(), dot) - starts.begin();
        if (count - dotAt <= 8)
            endFrom = dotAt > 4 ? dotAt - 4 : 0;
    }
    std::string end = body.substr(starts[endFrom]) + slash;
    auto shown = [&](size_t k) { return body.substr(0, starts[k]) + Ellipsis + end; };
    if (!Fits(font, shown(0), width))
        return KeepEnd(font, end, "", width);
    return shown(Largest(0, endFrom, [&](size_t k) { return Fits(font, shown(k), width); }));
}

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

    // The byte ends of the characters that may go on the line being filled.
    int ends[LineSlotSize];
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
        // The characters up to a newline, the end, a byte that begins no
        // character, or the slot's size; a sequence cut short by the end of
        // the text goes as far as it goes.
        int count = 0, bytes = 0;
        bool slotFull = false;
        while (s[bytes] && s[bytes] != '\n') {
            int length = LeadLength(static_cast<unsigned char>(s[bytes]));
            if (length == 0)
                break;
            int taken = 0;
            while (taken < length && s[bytes + taken])
                taken++;
            if (bytes + taken > LineSlotSize - 1) {
                slotFull = true;
                break;
            }
            bytes += taken;
            ends[count++] = bytes;
        }
        // A line only widens as characters are added, so the characters that
        // fit are the longest run of them that fits; each run tried is
        // measured once, the whole first, then by halves.
        std::string& line = lines[n];
        auto fits = [&](int k) {
            line.assign(s, ends[k - 1]);
            return TextWidth(MainFont, line.c_str()) <= width;
        };
        int fit = 0;
        if (count > 0 && fits(count)) {
            fit = count;
        } else {
            int tooMany = count;
            while (tooMany - fit > 1) {
                int k = (fit + tooMany) / 2;
                if (fits(k))
                    fit = k;
                else
                    tooMany = k;
            }
        }
        line.assign(s, fit > 0 ? ends[fit - 1] : 0);
        s += line.size();
        if (fit == count && !slotFull) {
            // At the end, at a newline, or at a byte that begins no character.
            if (*s && *s != '\n') {
                ReportNoCharacter(static_cast<unsigned char>(*s));
                return -1;
            }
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
    DrawShaded(MainFont, text, foreground, background, x, y);
}

// Draws the chord keyboard's eighteen pictures from KeyTable, so that a
// picture always shows what its chords type.
//
//   keyboard_pictures FONT DIR          writes the pictures into DIR
//   keyboard_pictures --check FONT DIR  compares DIR's pictures with fresh ones
//   keyboard_pictures --chords          prints the chord of every code, for
//                                       scripts that type on the keyboard
//   keyboard_pictures --buttons         prints each button's key by its X name,
//                                       for scripts that press the buttons
//   keyboard_pictures --text FONT POINTS TEXT FILE
//                                       writes TEXT as the help bar draws it
//                                       (black on white) into the PNG FILE, for
//                                       scripts that look for it on the screen
//
// A layer's background is the 150 x 150 keyboard area with its nine cells
// centred on the highlight grid: the highlight of cell (c, r) is a 64 x 64
// piece drawn at (43c, 43r), so each background cell is centred on (43c + 32,
// 43r + 32). A cell shows its four codes placed like the face buttons: X top,
// Y left, B bottom, A right.

#include "input/buttons.h"
#include "keyboard/chord_keyboard.h"
#include "keyboard/key_table.h"
#include "screen/display.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <png.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Rgb {
    uint8_t r, g, b;
};

// The colours of the pictures.
constexpr Rgb AreaColour = {24, 28, 36};
constexpr Rgb CellColour = {56, 62, 76};
constexpr Rgb CellEdge = {92, 100, 118};
constexpr Rgb CharColour = {244, 244, 244};
constexpr Rgb SymbolColour = {255, 186, 56};
constexpr Rgb HighlightColour = {255, 216, 72};
constexpr Rgb HighlightEdge = {255, 255, 255};
constexpr Rgb HighlightChar = {16, 16, 16};
constexpr Rgb HighlightSymbol = {176, 40, 0};

constexpr int SheetSize = 3 * HighlightSize;
constexpr int CellSize = 41; // leaves two pixels between cells on the 43-pixel pitch
constexpr int CellInset = (HighlightSize - CellSize) / 2;

// An 8-bit RGB picture, rows top to bottom.
struct Picture {
    int width;
    int height;
    std::vector<uint8_t> rgb;
};

Picture BlankPicture(int width, int height, Rgb colour) {
    Picture p = {width, height, std::vector<uint8_t>(width * height * 3)};
    for (int i = 0; i < width * height; i++) {
        p.rgb[3 * i] = colour.r;
        p.rgb[3 * i + 1] = colour.g;
        p.rgb[3 * i + 2] = colour.b;
    }
    return p;
}

void FillRect(Picture& p, int x, int y, int w, int h, Rgb colour) {
    for (int j = y; j < y + h; j++)
        for (int i = x; i < x + w; i++) {
            uint8_t* px = &p.rgb[3 * (j * p.width + i)];
            px[0] = colour.r;
            px[1] = colour.g;
            px[2] = colour.b;
        }
}

// A filled box with a one-pixel edge.
void DrawBox(Picture& p, int x, int y, int size, Rgb fill, Rgb edge) {
    FillRect(p, x, y, size, size, edge);
    FillRect(p, x + 1, y + 1, size - 2, size - 2, fill);
}

struct FontClose {
    void operator()(TTF_Font* f) const { TTF_CloseFont(f); }
};
using Font = std::unique_ptr<TTF_Font, FontClose>;

// The fonts of one cell size: characters, and the smaller control symbols.
struct CellFonts {
    TTF_Font* chars;       // letters and digits
    TTF_Font* punctuation; // a size larger: their ink is small
    TTF_Font* symbols;
};

// What a code shows: its character, a symbol for the control codes that edit
// (and for the blank), nothing for the codes that do nothing.
struct Label {
    const char* text; // UTF-8, null for nothing
    bool symbol;
};

Label LabelFor(int32_t code, char (&ascii)[2]) {
    switch (code) {
    case ' ':
        return {"\u2423", true}; // open box
    case CodeBackspace:
        return {"\u232b", true}; // erase to the left
    case CodeClear:
        return {"\u2327", true}; // clear key
    case CodeEnter:
        return {"\u21b5", true}; // carriage return arrow
    default:
        break;
    }
    if (code < FirstPrintable || code > 126)
        return {nullptr, false};
    ascii[0] = static_cast<char>(code);
    ascii[1] = '\0';
    return {ascii, false};
}

// How a label is centred on its place: letters and digits by their rendered
// box, which keeps them on one baseline; punctuation and symbols by their ink,
// so that a small mark stands where a letter would.
enum class Centre { Box, Ink };

// "," and "_" are moved a little down from their place in a cell of the
// size, to tell them from "'" and "-".
int Nudge(int32_t code, int size) {
    return code == ',' || code == '_' ? size / 12 : 0;
}

Uint8 AlphaAt(const SDL_Surface* s, int x, int y) {
    Uint32 value = static_cast<const Uint32*>(s->pixels)[y * s->pitch / 4 + x];
    Uint8 r, g, b, a;
    SDL_GetRGBA(value, s->format, &r, &g, &b, &a);
    return a;
}

// The middle of the rendered surface, or of its ink, in its own coordinates.
void Middle(const SDL_Surface* s, Centre centre, int& mx, int& my) {
    mx = s->w / 2;
    my = s->h / 2;
    if (centre == Centre::Box)
        return;
    int left = s->w, right = -1, top = s->h, bottom = -1;
    for (int j = 0; j < s->h; j++)
        for (int i = 0; i < s->w; i++)
            if (AlphaAt(s, i, j) > 0) {
                left = std::min(left, i);
                right = std::max(right, i);
                top = std::min(top, j);
                bottom = std::max(bottom, j);
            }
    if (right < 0)
        return;
    mx = (left + right + 1) / 2;
    my = (top + bottom + 1) / 2;
}

// Blends the text in the colour onto the picture, centred on (cx, cy).
void DrawLabel(Picture& p, TTF_Font* font, const char* text, Rgb colour, Centre centre, int cx,
               int cy) {
    SDL_Color fg = {colour.r, colour.g, colour.b, 0};
    Surface glyph(TTF_RenderUTF8_Blended(font, text, fg));
    if (!glyph) {
        fprintf(stderr, "cannot render %s\n", text);
        exit(1);
    }
    SDL_LockSurface(glyph.get());
    int mx, my;
    Middle(glyph.get(), centre, mx, my);
    for (int j = 0; j < glyph->h; j++)
        for (int i = 0; i < glyph->w; i++) {
            int x = cx - mx + i, y = cy - my + j;
            if (x < 0 || y < 0 || x >= p.width || y >= p.height)
                continue;
            Uint32 value = static_cast<Uint32*>(glyph->pixels)[j * glyph->pitch / 4 + i];
            Uint8 r, g, b, a;
            SDL_GetRGBA(value, glyph->format, &r, &g, &b, &a);
            uint8_t* px = &p.rgb[3 * (y * p.width + x)];
            px[0] = static_cast<uint8_t>((r * a + px[0] * (255 - a) + 127) / 255);
            px[1] = static_cast<uint8_t>((g * a + px[1] * (255 - a) + 127) / 255);
            px[2] = static_cast<uint8_t>((b * a + px[2] * (255 - a) + 127) / 255);
        }
    SDL_UnlockSurface(glyph.get());
}

// The four codes of a cell placed like the face buttons in a box of the size
// at (x, y): X top, Y left, B bottom, A right.
void DrawCellCodes(Picture& p, const int32_t* codes, const CellFonts& fonts, int x, int y, int size,
                   Rgb charColour, Rgb symbolColour) {
    int edge = size / 5 + 1; // centre of a label from the box's side
    int mid = size / 2;
    const int where[4][2] = {
        {mid, edge},            // X
        {edge, mid},            // Y
        {mid, size - edge - 1}, // B
        {size - edge - 1, mid}, // A
    };
    for (int slot = SlotX; slot <= SlotA; slot++) {
        char ascii[2];
        Label label = LabelFor(codes[slot], ascii);
        if (!label.text)
            continue;
        bool alnum = isalnum(codes[slot]);
        TTF_Font* font = label.symbol ? fonts.symbols : alnum ? fonts.chars : fonts.punctuation;
        DrawLabel(p, font, label.text, label.symbol ? symbolColour : charColour,
                  alnum ? Centre::Box : Centre::Ink, x + where[slot][0],
                  y + where[slot][1] + Nudge(codes[slot], size));
    }
}

// layer < 0 draws the grid without codes.
Picture Background(int layer, const CellFonts& fonts) {
    Picture p = BlankPicture(KeyboardSize, KeyboardSize, AreaColour);
    for (int r = 0; r < KeyRows; r++)
        for (int c = 0; c < KeyColumns; c++) {
            int x = CellPitch * c + CellInset, y = CellPitch * r + CellInset;
            DrawBox(p, x, y, CellSize, CellColour, CellEdge);
            if (layer >= 0)
                DrawCellCodes(p, KeyTable[layer][r][c], fonts, x, y, CellSize, CharColour,
                              SymbolColour);
        }
    return p;
}

Picture HighlightSheet(int layer, const CellFonts& fonts) {
    Picture p = BlankPicture(SheetSize, SheetSize, AreaColour);
    for (int r = 0; r < KeyRows; r++)
        for (int c = 0; c < KeyColumns; c++) {
            int x = HighlightSize * c, y = HighlightSize * r;
            DrawBox(p, x, y, HighlightSize, HighlightColour, HighlightEdge);
            if (layer >= 0)
                DrawCellCodes(p, KeyTable[layer][r][c], fonts, x, y, HighlightSize, HighlightChar,
                              HighlightSymbol);
        }
    return p;
}

// The picture of each index of KeyboardImageNames. Pictures 3n, 3n + 1 and
// 3n + 2 of the first four layers are the background (twice) and the
// highlight sheet; the last six, never drawn, are an empty grid and sheet.
std::vector<Picture> AllPictures(const CellFonts& small, const CellFonts& large) {
    std::vector<Picture> pictures;
    for (int i = 0; i < KeyboardImageCount; i++) {
        int layer = i / 3 < KeyLayers ? i / 3 : -1;
        if (i % 3 == 2)
            pictures.push_back(HighlightSheet(layer, large));
        else
            pictures.push_back(Background(layer, small));
    }
    return pictures;
}

png_image PngImage(int width, int height) {
    png_image image;
    memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = PNG_FORMAT_RGB;
    return image;
}

bool WritePng(const std::string& path, const Picture& p) {
    png_image image = PngImage(p.width, p.height);
    if (!png_image_write_to_file(&image, path.c_str(), 0, p.rgb.data(), 0, nullptr)) {
        fprintf(stderr, "%s: %s\n", path.c_str(), image.message);
        return false;
    }
    return true;
}

bool ReadPng(const std::string& path, Picture& p) {
    png_image image;
    memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        fprintf(stderr, "%s: %s\n", path.c_str(), image.message);
        return false;
    }
    image.format = PNG_FORMAT_RGB;
    p.width = image.width;
    p.height = image.height;
    p.rgb.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, p.rgb.data(), 0, nullptr)) {
        fprintf(stderr, "%s: %s\n", path.c_str(), image.message);
        return false;
    }
    return true;
}

int Usage() {
    fprintf(stderr, "usage: keyboard_pictures [--check] FONT DIR | --chords | --buttons | --text "
                    "FONT POINTS TEXT FILE\n");
    return 2;
}

// One line for each code in KeyTable that types something, in table order:
// "CODE LAYER DIRECTIONS BUTTON", the directions held as "Up+Left", "Down" or
// "-" for none, the button one of X, Y, B, A.
void PrintChords() {
    const char* const rows[KeyRows] = {"Up", nullptr, "Down"};
    const char* const columns[KeyColumns] = {"Left", nullptr, "Right"};
    const char* const buttons[4] = {"X", "Y", "B", "A"};
    for (int layer = 0; layer < KeyLayers; layer++)
        for (int r = 0; r < KeyRows; r++)
            for (int c = 0; c < KeyColumns; c++)
                for (int slot = SlotX; slot <= SlotA; slot++) {
                    int32_t code = KeyTable[layer][r][c][slot];
                    if (code == CodeNothing)
                        continue;
                    std::string held;
                    if (rows[r])
                        held = rows[r];
                    if (columns[c])
                        held += (held.empty() ? "" : "+") + std::string(columns[c]);
                    printf("%d %d %s %s\n", static_cast<int>(code), layer,
                           held.empty() ? "-" : held.c_str(), buttons[slot]);
                }
}

// The X key names of the keys the buttons read, as xdotool takes them.
const char* XKeyName(SDLKey key) {
    switch (key) {
    case SDLK_UP:
        return "Up";
    case SDLK_DOWN:
        return "Down";
    case SDLK_LEFT:
        return "Left";
    case SDLK_RIGHT:
        return "Right";
    case SDLK_LCTRL:
        return "Control_L";
    case SDLK_LALT:
        return "Alt_L";
    case SDLK_SPACE:
        return "space";
    case SDLK_LSHIFT:
        return "Shift_L";
    case SDLK_TAB:
        return "Tab";
    case SDLK_BACKSPACE:
        return "BackSpace";
    case SDLK_RETURN:
        return "Return";
    case SDLK_ESCAPE:
        return "Escape";
    default:
        return nullptr;
    }
}

// One line for each button, in the order of Button: "BUTTON XKEY", from
// ButtonKeys. Fails for a key without an X name here.
bool PrintButtons() {
    const char* const names[ButtonCount] = {"Up", "Down", "Left", "Right", "A",     "B",
                                            "X",  "Y",    "L",    "R",     "Start", "Select"};
    for (int b = 0; b < ButtonCount; b++) {
        const char* key = XKeyName(ButtonKeys[b]);
        if (!key) {
            fprintf(stderr, "keyboard_pictures: no X name for the key of %s\n", names[b]);
            return false;
        }
        printf("%s %s\n", names[b], key);
    }
    return true;
}

// Writes the text rendered shaded, black on white, as a PNG.
int WriteText(const char* fontPath, int points, const char* text, const std::string& path) {
    if (TTF_Init() != 0) {
        fprintf(stderr, "TTF_Init: %s\n", TTF_GetError());
        return 1;
    }
    int status = 1;
    {
        Font font(TTF_OpenFont(fontPath, points));
        SDL_Surface* s =
            font ? TTF_RenderUTF8_Shaded(font.get(), text, {0, 0, 0, 0}, {255, 255, 255, 0})
                 : nullptr;
        if (s) {
            Picture p = {s->w, s->h, std::vector<uint8_t>(s->w * s->h * 3)};
            const Uint8* pixels = static_cast<const Uint8*>(s->pixels);
            for (int y = 0; y < s->h; y++)
                for (int x = 0; x < s->w; x++) {
                    uint8_t* rgb = &p.rgb[(y * s->w + x) * 3];
                    SDL_GetRGB(pixels[y * s->pitch + x], s->format, &rgb[0], &rgb[1], &rgb[2]);
                }
            SDL_FreeSurface(s);
            status = WritePng(path, p) ? 0 : 1;
        } else {
            fprintf(stderr, "cannot render \"%s\" in %s\n", text, fontPath);
        }
    }
    TTF_Quit();
    return status;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 6 && strcmp(argv[1], "--text") == 0)
        return WriteText(argv[2], atoi(argv[3]), argv[4], argv[5]);
    if (argc == 2 && strcmp(argv[1], "--buttons") == 0)
        return PrintButtons() ? 0 : 1;
    if (argc == 2 && strcmp(argv[1], "--chords") == 0) {
        PrintChords();
        return 0;
    }
    bool check = argc == 4 && strcmp(argv[1], "--check") == 0;
    if (argc != 3 && !check)
        return Usage();
    const char* fontPath = argv[argc - 2];
    std::string dir = argv[argc - 1];

    if (TTF_Init() != 0) {
        fprintf(stderr, "TTF_Init: %s\n", TTF_GetError());
        return 1;
    }
    int status = 0;
    {
        Font chars(TTF_OpenFont(fontPath, 11)), punctuation(TTF_OpenFont(fontPath, 13)),
            symbols(TTF_OpenFont(fontPath, 11));
        Font bigChars(TTF_OpenFont(fontPath, 17)), bigPunctuation(TTF_OpenFont(fontPath, 19)),
            bigSymbols(TTF_OpenFont(fontPath, 16));
        if (!chars || !punctuation || !symbols || !bigChars || !bigPunctuation || !bigSymbols) {
            fprintf(stderr, "cannot open %s\n", fontPath);
            TTF_Quit();
            return 1;
        }
        std::vector<Picture> pictures =
            AllPictures({chars.get(), punctuation.get(), symbols.get()},
                        {bigChars.get(), bigPunctuation.get(), bigSymbols.get()});
        for (int i = 0; i < KeyboardImageCount; i++) {
            std::string path = dir + KeyboardImageNames[i];
            if (!check) {
                if (!WritePng(path, pictures[i]))
                    status = 1;
                continue;
            }
            Picture found;
            if (!ReadPng(path, found)) {
                status = 1;
            } else if (found.width != pictures[i].width || found.height != pictures[i].height ||
                       found.rgb != pictures[i].rgb) {
                fprintf(stderr, "%s differs from what KeyTable draws\n", path.c_str());
                status = 1;
            }
        }
    }
    TTF_Quit();
    return status;
}

#include "screen/display.h"

#include "screen/row_cache.h"
#include "screen/utf8.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bitset>
#include <cstdio>
#include <utility>
#include <vector>

int FontSize = 10;
std::string FontPath = DefaultFontPath;
SDL_Surface* Screen = nullptr;
TTF_Font* MainFont = nullptr;
TTF_Font* SmallFont = nullptr;
int LineHeight = 0;
int VisibleRows = 0;
std::string HomeDir;

const SDL_Color White = {255, 255, 255, 0};
const SDL_Color Red = {255, 0, 0, 0};
const SDL_Color Blue = {0, 0, 255, 0};
const SDL_Color Grey = {170, 170, 170, 0};
const SDL_Color Black = {0, 0, 0, 0};

namespace {

// Opened without blocking, so that a FIFO or a device in the file's place
// is refused at once instead of waiting for a writer.
bool IsReadableFile(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    close(fd);
    return regular;
}

// SDL_ttf keeps what it knows of a glyph in two parts, its measures and its
// picture, but loads and hints the outline anew for each: the first render
// of a text measures it, loading every new glyph, then loads each again for
// its picture. A glyph first loaded by TTF_RenderGlyph_Blended is kept with
// both, so every later measure and render of it is found in the cache; on a
// slow CPU that takes a third off what FreeType costs the first picture.
// Only ASCII is loaded ahead: a byte of 128 or more is part of a longer UTF-8
// sequence, and SDL_ttf keeps only one glyph at a time above 255. Which glyph
// a font has loaded ahead is noted per font until InitGraphics or Shutdown;
// a note that outlives its font only costs the second load again, as the
// glyph's pixels do not depend on how it was first loaded.
std::vector<std::pair<TTF_Font*, std::bitset<128>>> Preloaded;

TTF_Font* OpenLargeFont = nullptr;

void PreloadGlyphs(TTF_Font* font, const std::string& text) {
    auto entry = Preloaded.begin();
    while (entry != Preloaded.end() && entry->first != font)
        ++entry;
    if (entry == Preloaded.end()) {
        Preloaded.emplace_back(font, std::bitset<128>());
        entry = Preloaded.end() - 1;
    }
    for (unsigned char c : text) {
        if (c >= 128 || entry->second[c])
            continue;
        entry->second[c] = true;
        SDL_FreeSurface(TTF_RenderGlyph_Blended(font, c, White));
    }
}

} // namespace

int VisibleRowsFor(int lineHeight) {
    return 230 / (lineHeight + 1) - 2;
}

bool InitGraphics() {
    ClearRowCache();
    Preloaded.clear();
    if (SDL_Init(SDL_INIT_VIDEO) < 0)
        return false;
    Screen = SDL_SetVideoMode(ScreenWidth, ScreenHeight, 16, SDL_SWSURFACE);
    if (!Screen)
        return false;
    SDL_WM_SetCaption("travok", "travok");
    SDL_ShowCursor(SDL_DISABLE);
    if (TTF_Init() != 0)
        return false;

    // SDL_ttf does not say why a font failed to open, and would wait forever
    // on a FIFO: first prove the font is a regular file that can be read.
    if (!IsReadableFile(FontPath))
        return false;

    MainFont = TTF_OpenFont(FontPath.c_str(), FontSize);
    SmallFont = TTF_OpenFont(FontPath.c_str(), FontSize - 2);
    if (!MainFont || !SmallFont)
        return false;

    LineHeight = TTF_FontHeight(MainFont);
    printf("font height = %d\n", LineHeight);
    VisibleRows = VisibleRowsFor(LineHeight);

    char cwd[HomeDirSize];
    if (!getcwd(cwd, sizeof cwd)) {
        puts("dirname of travok too long");
        return false;
    }
    HomeDir = cwd;
    return true;
}

TTF_Font* LargeFont() {
    if (!OpenLargeFont)
        OpenLargeFont = TTF_OpenFont(FontPath.c_str(), 2 * FontSize);
    return OpenLargeFont ? OpenLargeFont : MainFont;
}

void Shutdown() {
    sync();
    puts("sync disc");
    ClearRowCache();
    Preloaded.clear();
    if (OpenLargeFont)
        TTF_CloseFont(OpenLargeFont);
    OpenLargeFont = nullptr;
    if (MainFont)
        TTF_CloseFont(MainFont);
    if (SmallFont)
        TTF_CloseFont(SmallFont);
    // Screen is SDL's own: SDL_Quit frees it.
    MainFont = nullptr;
    SmallFont = nullptr;
    Screen = nullptr;
    SDL_Quit();
}

void ClearScreen(SDL_Color colour) {
    SDL_Rect all = {0, 0, ScreenWidth, ScreenHeight};
    SDL_FillRect(Screen, &all, SDL_MapRGB(Screen->format, colour.r, colour.g, colour.b));
}

Surface RenderShaded(TTF_Font* font, const char* text, SDL_Color fg, SDL_Color bg) {
    std::string valid = ValidUtf8(text);
    if (valid.empty())
        return nullptr;
    PreloadGlyphs(font, valid);
    return Surface(TTF_RenderUTF8_Shaded(font, valid.c_str(), fg, bg));
}

Surface RenderBlended(TTF_Font* font, const char* text, SDL_Color fg) {
    std::string valid = ValidUtf8(text);
    if (valid.empty())
        return nullptr;
    PreloadGlyphs(font, valid);
    return Surface(TTF_RenderUTF8_Blended(font, valid.c_str(), fg));
}

int TextWidth(TTF_Font* font, const char* text) {
    std::string valid = ValidUtf8(text);
    PreloadGlyphs(font, valid);
    int w = 0, h = 0;
    if (TTF_SizeUTF8(font, valid.c_str(), &w, &h) != 0)
        return 0;
    return w;
}

void BlitText(const Surface& text, int x, int y, int width, int height) {
    if (!text)
        return;
    SDL_Rect from = {0, 0, static_cast<Uint16>(width), static_cast<Uint16>(height)};
    SDL_Rect to = {static_cast<Sint16>(x), static_cast<Sint16>(y), 0, 0};
    SDL_UpperBlit(text.get(), &from, Screen, &to);
}

void BlitText(const Surface& text, int x, int y) {
    if (text)
        BlitText(text, x, y, text->w, text->h);
}

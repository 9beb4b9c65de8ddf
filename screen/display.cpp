#include "screen/display.h"

#include "screen/row_cache.h"
#include "screen/utf8.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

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

} // namespace

int VisibleRowsFor(int lineHeight) {
    return 230 / (lineHeight + 1) - 2;
}

bool InitGraphics() {
    ClearRowCache();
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

void Shutdown() {
    sync();
    puts("sync disc");
    ClearRowCache();
    if (MainFont)
        TTF_CloseFont(MainFont);
    if (SmallFont)
        TTF_CloseFont(SmallFont);
    if (Screen)
        SDL_FreeSurface(Screen);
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
    return Surface(TTF_RenderUTF8_Shaded(font, valid.c_str(), fg, bg));
}

Surface RenderBlended(TTF_Font* font, const char* text, SDL_Color fg) {
    std::string valid = ValidUtf8(text);
    if (valid.empty())
        return nullptr;
    return Surface(TTF_RenderUTF8_Blended(font, valid.c_str(), fg));
}

int TextWidth(TTF_Font* font, const char* text) {
    std::string valid = ValidUtf8(text);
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

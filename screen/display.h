#pragma once

#include <SDL.h>
#include <SDL_ttf.h>

#include <memory>
#include <string>

// Process-wide display state and settings. The options set FontSize and
// FontPath; InitGraphics sets the rest, which lives until Shutdown.
extern int FontSize;         // point size of MainFont
extern std::string FontPath; // the TrueType file, at most FontPathMax characters
extern SDL_Surface* Screen;  // the 320 x 240 x 16 video surface: SDL's, gone with SDL_Quit
extern TTF_Font* MainFont;   // titles, rows, popup text
extern TTF_Font* SmallFont;  // the help bar, FontSize - 2 points
extern int LineHeight;       // height of MainFont: the line pitch of lists and popups
extern int VisibleRows;      // largest cursor row of a pane
extern std::string HomeDir;  // working directory at start-up

constexpr int ScreenWidth = 320;
constexpr int ScreenHeight = 240;
constexpr int FontPathMax = 199;
constexpr int HomeDirSize = 200;
constexpr const char* DefaultFontPath = "/usr/local/share/fonts/ttf/font.ttf";

extern const SDL_Color White;
extern const SDL_Color Red;
extern const SDL_Color Blue;
extern const SDL_Color Grey;
extern const SDL_Color Black;

// Brings up video, the hidden cursor, both fonts and HomeDir. Returns false at
// the first step that fails, leaving what was set up so far as it is.
bool InitGraphics();

// The main font at twice its point size, for texts that must stand out, such
// as the initial a jump reached. Opened at its first use, so that a start
// does not pay for it, and closed by Shutdown; MainFont if it cannot be opened.
TTF_Font* LargeFont();

// Flushes the file systems, prints "sync disc" and releases the display.
// Runs once per process, after the browser or before a launch.
void Shutdown();

// The largest cursor row for a main font of the given height.
int VisibleRowsFor(int lineHeight);

// Fills the whole screen with the colour.
void ClearScreen(SDL_Color colour);

struct SurfaceFree {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using Surface = std::unique_ptr<SDL_Surface, SurfaceFree>;

// SDL_ttf measuring and rendering, always on valid UTF-8 (see ValidUtf8).
// An empty text renders to no surface, which is not an error.
Surface RenderShaded(TTF_Font* font, const char* text, SDL_Color fg, SDL_Color bg);
Surface RenderBlended(TTF_Font* font, const char* text, SDL_Color fg);
int TextWidth(TTF_Font* font, const char* text);

// Blits the part (0, 0, width, height) of a rendered text to (x, y) of Screen;
// a null surface draws nothing.
void BlitText(const Surface& text, int x, int y, int width, int height);
void BlitText(const Surface& text, int x, int y);

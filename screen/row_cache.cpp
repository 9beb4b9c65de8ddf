#include "screen/row_cache.h"

#include "screen/text.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>

namespace {

struct KeptRow {
    Surface surface; // null for a text that renders to nothing
    uint64_t lastDrawn = 0;
};

std::unordered_map<std::string, KeptRow> Rows;
uint64_t Draws = 0;

template <typename T> void AppendBytes(std::string& key, const T& value) {
    key.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// The part (0, 0, width, height) of the rendered text, converted to Screen's
// format: the same pixels that a blit of the rendered text onto Screen gives.
Surface Keep(const Surface& rendered, int width, int height) {
    if (!rendered)
        return nullptr;
    width = std::min(width, rendered->w);
    height = std::min(height, rendered->h);
    if (width <= 0 || height <= 0)
        return nullptr;
    const SDL_PixelFormat* f = Screen->format;
    Surface kept(SDL_CreateRGBSurface(SDL_SWSURFACE, width, height, f->BitsPerPixel, f->Rmask,
                                      f->Gmask, f->Bmask, f->Amask));
    if (!kept)
        return nullptr;
    SDL_Rect part = {0, 0, static_cast<Uint16>(width), static_cast<Uint16>(height)};
    SDL_UpperBlit(rendered.get(), &part, kept.get(), nullptr);
    return kept;
}

// The text cut as asked. Fitting measures the text several times; the same
// text is often drawn in another colour next (both panes' titles in one
// folder, a row as the cursor reaches it), so the last one is remembered,
// like a kept row, until ClearRowCache.
std::string LastFitKey, LastFitShown;

std::string Fitted(TTF_Font* font, const char* text, const char* tail, int width, Cut cut) {
    std::string key;
    AppendBytes(key, font);
    AppendBytes(key, width);
    AppendBytes(key, cut);
    key.append(text);
    key.push_back('\0');
    key.append(tail);
    if (key != LastFitKey) {
        LastFitShown = cut == Cut::KeepEnds ? FitName(font, std::string(text) + tail, width)
                                            : FitTitle(font, text, tail, width);
        LastFitKey = std::move(key);
    }
    return LastFitShown;
}

void DropLeastRecent() {
    auto oldest = Rows.begin();
    for (auto i = Rows.begin(); i != Rows.end(); ++i)
        if (i->second.lastDrawn < oldest->second.lastDrawn)
            oldest = i;
    Rows.erase(oldest);
}

} // namespace

void DrawShaded(TTF_Font* font, const char* text, SDL_Color fg, SDL_Color bg, int x, int y,
                int width, int height, Cut cut, const char* tail) {
    if ((!*text && !*tail) || width <= 0 || height <= 0)
        return;
    // One key buffer for every lookup: a hit allocates nothing.
    static std::string key;
    key.clear();
    AppendBytes(key, font);
    Uint8 colours[6] = {fg.r, fg.g, fg.b, bg.r, bg.g, bg.b};
    AppendBytes(key, colours);
    AppendBytes(key, width);
    AppendBytes(key, height);
    AppendBytes(key, cut);
    key.append(text);
    key.push_back('\0');
    key.append(tail);

    auto found = Rows.find(key);
    if (found == Rows.end()) {
        Surface rendered =
            RenderShaded(font, *tail ? (std::string(text) + tail).c_str() : text, fg, bg);
        if (cut != Cut::Right && rendered && rendered->w > width)
            rendered = RenderShaded(font, Fitted(font, text, tail, width, cut).c_str(), fg, bg);
        Surface kept = Keep(rendered, width, height);
        if (static_cast<int>(Rows.size()) >= RowCacheSize)
            DropLeastRecent();
        found = Rows.emplace(key, KeptRow{std::move(kept), 0}).first;
    }
    found->second.lastDrawn = ++Draws;
    if (const Surface& kept = found->second.surface)
        BlitText(kept, x, y);
}

void DrawShaded(TTF_Font* font, const char* text, SDL_Color fg, SDL_Color bg, int x, int y) {
    // Nothing left of ScreenWidth - x columns or below ScreenHeight - y rows can show.
    DrawShaded(font, text, fg, bg, x, y, ScreenWidth - x, ScreenHeight - y);
}

void ClearRowCache() {
    Rows.clear();
    LastFitKey.clear();
}

int KeptRowCount() {
    return static_cast<int>(Rows.size());
}

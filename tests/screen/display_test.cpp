#include "screen/display.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

struct FontClose {
    void operator()(TTF_Font* font) const { TTF_CloseFont(font); }
};
using Font = std::unique_ptr<TTF_Font, FontClose>;

Font OpenFont() {
    return Font(TTF_OpenFont(FontPath.c_str(), FontSize));
}

// Size and pixels of a rendered text, row by row without the padding.
std::vector<Uint8> Pixels(const Surface& s) {
    if (!s)
        return {};
    std::vector<Uint8> bytes;
    const Uint8* row = static_cast<const Uint8*>(s->pixels);
    int rowBytes = s->w * s->format->BytesPerPixel;
    bytes.insert(bytes.end(), reinterpret_cast<const Uint8*>(&s->w),
                 reinterpret_cast<const Uint8*>(&s->w + 1));
    for (int y = 0; y < s->h; y++, row += s->pitch)
        bytes.insert(bytes.end(), row, row + rowBytes);
    return bytes;
}

// Every text is measured and rendered through the display's functions, which
// load glyphs ahead, and straight through SDL_ttf on a second font of its own
// that loads them as SDL_ttf always does: both must give the same pixels,
// whichever text comes first and whatever it shares with the ones before.
TEST(Display, GlyphsLoadedAheadRenderAsSdlTtfAlone) {
    Font ahead = OpenFont(), plain = OpenFont();
    ASSERT_TRUE(ahead && plain);
    const std::string texts[] = {
        "travok.dge", "AV Ty Wa fi",          "caf\xC3\xA9 \xE2\x82\xAC 1,5 %",
        "graphics/",  "ok\xF0\x9F\x98\x80 !", "travok.dge",
        "\t~`{|}^_\\"};
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        int w = 0, h = 0;
        ASSERT_EQ(TTF_SizeUTF8(plain.get(), text.c_str(), &w, &h), 0);
        EXPECT_EQ(TextWidth(ahead.get(), text.c_str()), w);
        EXPECT_EQ(Pixels(RenderShaded(ahead.get(), text.c_str(), Blue, Grey)),
                  Pixels(Surface(TTF_RenderUTF8_Shaded(plain.get(), text.c_str(), Blue, Grey))));
        EXPECT_EQ(Pixels(RenderBlended(ahead.get(), text.c_str(), White)),
                  Pixels(Surface(TTF_RenderUTF8_Blended(plain.get(), text.c_str(), White))));
    }
}

} // namespace

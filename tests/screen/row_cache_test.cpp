/*
 * Compares DrawShaded, which keeps rendered rows, with rendering the same text afresh through
 * RenderShaded and BlitText. Both draw over a painted pattern and the screen's bytes are compared,
 * so a kept row has to match pixel for pixel. Counting the renders then shows when a kept row was
 * used and when it had been dropped. The cache outlives a single draw, so the tests that count
 * renders clear it first.
 */
#include "screen/row_cache.h"

#include "screen/text.h"

#include "support/renders.h"
#include "support/screen_copy.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The screen after the draw, over a pattern that shows every pixel it touched.
template <typename Draw> std::vector<Uint8> Drawn(Draw draw) {
    PaintPattern();
    draw();
    return ScreenBytes();
}

// Two fonts, five texts, four colour pairs and six places make 240 cases. The cache is not cleared
// between them, so a row kept for one case must not turn up wrongly in another.
TEST(RowCache, DrawsExactlyWhatAFreshRenderingDraws) {
    const std::string texts[] = {"holiday_1037_a.jpg", std::string(80, 'W'), "caf\xE9 \xC0\x80",
                                 "ok\xF0\x9F\x98\x80", "/" + std::string(2000, 'p')};
    // Black on White and Black on Red differ only in the second colour, Black on Red and White on
    // Red only in the first, so a row has to be told apart by both.
    const SDL_Color colours[][2] = {{Black, White}, {Black, Red}, {Blue, Grey}, {White, Red}};
    struct Place {
        int x, y, width, height; // a width of 0: the whole text
    } places[] = {{2, 17, 155, 13}, {163, 3, 0, 0},  {-20, 50, 0, 0},
                  {300, 230, 0, 0}, {2, 17, 155, 5}, {163, 101, 155, 13}};
    for (TTF_Font* font : {MainFont, SmallFont})
        for (const std::string& text : texts)
            for (const auto& colour : colours)
                for (const Place& p : places) {
                    SCOPED_TRACE(testing::Message() << text.substr(0, 20) << " at " << p.x << ", "
                                                    << p.y << " width " << p.width);
                    auto fresh = [&] {
                        Surface s = RenderShaded(font, text.c_str(), colour[0], colour[1]);
                        if (p.width)
                            BlitText(s, p.x, p.y, p.width, p.height);
                        else
                            BlitText(s, p.x, p.y);
                    };
                    auto kept = [&] {
                        if (p.width)
                            DrawShaded(font, text.c_str(), colour[0], colour[1], p.x, p.y, p.width,
                                       p.height);
                        else
                            DrawShaded(font, text.c_str(), colour[0], colour[1], p.x, p.y);
                    };
                    // The second kept draw repeats the first at once, so it can use the row that
                    // the first one left.
                    std::vector<Uint8> want = Drawn(fresh);
                    ASSERT_EQ(Drawn(kept), want) << "rendered";
                    ASSERT_EQ(Drawn(kept), want) << "kept";
                }
}

TEST(RowCache, RendersARowOnceAndDropsTheOneDrawnLongestAgo) {
    ClearRowCache();
    // Made after the clearing and before the first draw, so the numbers below count from an empty
    // cache.
    RenderCount count;
    auto draw = [](const std::string& text) {
        DrawShaded(MainFont, text.c_str(), Black, White, 2, 17, 155, LineHeight);
    };
    draw("first");
    draw("first");
    EXPECT_EQ(count.Renders(), 1);
    DrawShaded(MainFont, "first", Black, Red, 2, 17, 155, LineHeight); // another colour
    EXPECT_EQ(count.Renders(), 2);
    // With the two rows of "first" this makes RowCacheSize + 22 different rows, so those two and
    // rows 0 to 19 have to go.
    for (int i = 0; i < RowCacheSize + 20; i++)
        draw("row " + std::to_string(i));
    EXPECT_EQ(KeptRowCount(), RowCacheSize);
    EXPECT_EQ(count.Renders(), 2 + RowCacheSize + 20);
    draw("row " + std::to_string(RowCacheSize + 19)); // the last one drawn is kept
    EXPECT_EQ(count.Renders(), 2 + RowCacheSize + 20);
    std::vector<Uint8> again = Drawn([&] { draw("first"); }); // long dropped: rendered again
    EXPECT_EQ(count.Renders(), 3 + RowCacheSize + 20);
    // Rendered directly only after the last check of the count, which this rendering therefore
    // cannot upset.
    EXPECT_EQ(again, Drawn([] {
                  BlitText(RenderShaded(MainFont, "first", Black, White), 2, 17, 155, LineHeight);
              }));
    DrawShaded(MainFont, "", Black, White, 2, 17, 155, LineHeight); // nothing to draw or keep
    EXPECT_EQ(KeptRowCount(), RowCacheSize);
}

TEST(RowCache, ATextCutToKeepItsEndsDrawsWhatItsFittingGivesRenderedOnce) {
    ClearRowCache();
    const std::string path = "/media/card/roms/Some Very Long Folder Name/Games";
    struct Case {
        std::string text;
        Cut cut;
        std::string shown;
        int renders; // the first draw's: a second for a text too wide
    } cases[] = {
        {"holiday_1037_a.jpg", Cut::KeepEnds, "holiday_1037_a.jpg", 1},
        {"Street Fighter 1 (USA, Europe) (Rev 1).c", Cut::KeepEnds,
         FitName(MainFont, "Street Fighter 1 (USA, Europe) (Rev 1).c", 151), 2},
        {"/media/card", Cut::KeepEnd, "/media/card", 1},
        {path, Cut::KeepEnd, FitTitle(MainFont, path, "", 151), 2},
    };
    // Each case has a text of its own, so one clearing at the start is enough for its first draw
    // to find nothing kept.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto fresh = [&] {
            BlitText(RenderShaded(MainFont, c.shown.c_str(), Black, Red), 2, 17, 151, LineHeight);
        };
        RenderCount count;
        auto kept = [&] {
            DrawShaded(MainFont, c.text.c_str(), Black, Red, 2, 17, 151, LineHeight, c.cut);
        };
        std::vector<Uint8> first = Drawn(kept);
        EXPECT_EQ(count.Renders(), c.renders);
        // The caller passes the uncut text again, and the unchanged count shows that neither the
        // measuring render nor the cut one is repeated.
        EXPECT_EQ(Drawn(kept), first);
        EXPECT_EQ(count.Renders(), c.renders);
        EXPECT_EQ(Drawn(fresh), first);
    }
}

} // namespace

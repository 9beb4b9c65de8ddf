#include "screen/utf8.h"

#include <gtest/gtest.h>

namespace {

TEST(ValidUtf8, ReplacesEachByteThatBeginsNoWellFormedSequence) {
    const std::string R = "\xEF\xBF\xBD";
    struct Case {
        const char* text;
        std::string valid;
    } cases[] = {
        {"", ""},
        {"plain ascii", "plain ascii"},
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
        {"caf\xE9", "caf" + R},
        {"abc\xE3", "abc" + R},
        {"abc\xE3\x81", "abc" + R + R},
        {"\xC0\x80", R + R},                 // overlong NUL
        {"\xE0\x80\xAF", R + R + R},         // overlong slash
        {"\xED\xA0\x80", R + R + R},         // surrogate
        {"\xF4\x90\x80\x80", R + R + R + R}, // above U+10FFFF
        {"\x80x", R + "x"},
        {"\xF8\xFF", R + R},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ValidUtf8(c.text), c.valid) << c.text;
}

TEST(CharacterStart, StepsBackOverTheLastWholeCharacter) {
    struct Case {
        std::string text;
        size_t start;
    } cases[] = {
        {"a", 0},
        {"caf\xC3\xA9", 3},
        {"\xE2\x82\xAC", 0},
        {"x\xF0\x9F\x98\x80", 1},
        {"\xC3\xA9x", 2},
        {"caf\xE9", 3},      // a Latin-1 byte is a character of its own
        {"ab\xA9", 2},       // and so is a stray continuation byte
        {"a\x82\xAC", 2},    // a sequence without its lead byte: one byte
        {"\xC0\x80", 1},     // an overlong form is no sequence
        {"\xF0\x9F\x98", 2}, // nor a cut one
        {"\x80\x80\x80\x80\x80", 4},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CharacterStart(c.text, c.text.size()), c.start) << c.text;
    // Within a text, from where the caller stands.
    EXPECT_EQ(CharacterStart("\xC3\xA9\xC3\xA9", 2), 0u);
}

} // namespace

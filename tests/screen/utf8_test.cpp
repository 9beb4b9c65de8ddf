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

} // namespace

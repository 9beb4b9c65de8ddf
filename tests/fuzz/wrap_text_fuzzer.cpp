// Feeds arbitrary bytes to WrapText, with the real font under SDL's dummy
// video driver, in two fixed boxes: the File Info text box, and the text box of
// a full-screen popup made as tall as a negative height becomes in DrawText's
// unsigned field. Checks
// what every result must hold, and that the lines are those of measuring after
// each character; a violation aborts.
#include "dialogs/popup.h"
#include "screen/display.h"
#include "tests/support/wrap_by_character.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void Require(bool holds, const char* what) {
    if (!holds) {
        fprintf(stderr, "WrapText broke a rule: %s\n", what);
        abort();
    }
}

void Check(const std::string& text, int width, int height) {
    std::vector<std::string> lines;
    int last = WrapText(width, height, text.c_str(), lines);
    std::vector<std::string> byCharacter;
    int lastByCharacter = WrapTextByCharacter(width, height, text.c_str(), byCharacter);
    Require(last == lastByCharacter, "the result of measuring after each character");
    if (last == -1)
        return;
    for (int i = 0; i <= last; i++)
        Require(lines[i] == byCharacter[i], "the lines of measuring after each character");
    Require(last >= 0 && last < TextLineSlots, "result within the 60 slots");
    Require(static_cast<int>(lines.size()) >= last + 1, "a slot for every line");
    Require(LineHeight * last < height, "the last line begins inside the box");
    std::string joined;
    for (int i = 0; i <= last; i++) {
        Require(lines[i].size() <= LineSlotSize - 1, "a line fits its 80-byte slot");
        Require(TextWidth(MainFont, lines[i].c_str()) <= width, "a line fits the box width");
        joined += lines[i];
    }
    // Lines are the text in order, less newlines that ended a line; a newline
    // that follows a lead byte is taken into its character and kept.
    size_t at = 0;
    for (char c : joined) {
        while (at < text.size() && text[at] != c && text[at] == '\n')
            at++;
        Require(at < text.size() && text[at] == c, "the lines are the text in order");
        at++;
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    FontPath = TRAVOK_TEST_FONT;
    FontSize = 10;
    if (!InitGraphics()) {
        fprintf(stderr, "cannot start SDL with %s\n", FontPath.c_str());
        exit(1);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    text = text.c_str(); // up to the first zero byte, as the program's strings end
    Check(text, 180, 130 - LineHeight - 20);
    Check(text, 300, 65535);
    return 0;
}

#include "screen/utf8.h"

namespace {

const char Replacement[] = "\xEF\xBF\xBD";

// Length of the well-formed sequence at s, or 0 when it is not one
// (overlong forms, surrogates and code points above U+10FFFF included).
int LengthAt(const unsigned char* s) {
    unsigned char c = s[0];
    if (c < 0x80)
        return 1;
    unsigned char low = 0x80, high = 0xBF;
    int length;
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        if (c == 0xE0)
            low = 0xA0;
        if (c == 0xED)
            high = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        if (c == 0xF0)
            low = 0x90;
        if (c == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    if (s[1] < low || s[1] > high)
        return 0;
    for (int i = 2; i < length; i++)
        if (s[i] < 0x80 || s[i] > 0xBF)
            return 0;
    return length;
}

} // namespace

std::string ValidUtf8(const char* text) {
    std::string out;
    const unsigned char* s = reinterpret_cast<const unsigned char*>(text);
    while (*s) {
        int length = LengthAt(s);
        if (length == 0) {
            out += Replacement;
            s++;
        } else {
            out.append(reinterpret_cast<const char*>(s), length);
            s += length;
        }
    }
    return out;
}

size_t CharacterStart(const std::string& text, size_t end) {
    const unsigned char* s = reinterpret_cast<const unsigned char*>(text.c_str());
    // A sequence is at most four bytes; LengthAt stops at the zero byte
    // after the text, so it never reads past it.
    for (size_t length = 2; length <= 4 && length <= end; length++)
        if (LengthAt(s + end - length) == static_cast<int>(length))
            return end - length;
    return end - 1;
}

int SequenceLength(const char* text) {
    return LengthAt(reinterpret_cast<const unsigned char*>(text));
}

std::vector<size_t> CharacterStarts(const std::string& text) {
    std::vector<size_t> starts;
    size_t i = 0;
    while (i < text.size()) {
        starts.push_back(i);
        int length = SequenceLength(text.c_str() + i);
        i += length > 0 ? length : 1;
    }
    starts.push_back(text.size());
    return starts;
}

#pragma once

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <string>

// Size of the text buffers the commands build their messages and paths in.
constexpr int TextBufferSize = 527;

// printf into a buffer of the given size: a longer text is cut to size - 1
// bytes, as the fixed message buffers of the commands cut it.
inline std::string Format(size_t size, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

inline std::string Format(size_t size, const char* format, ...) {
    std::string text(size, '\0');
    va_list args;
    va_start(args, format);
    int n = vsnprintf(&text[0], size, format, args);
    va_end(args);
    text.resize(n < 0 ? 0 : std::min(static_cast<size_t>(n), size - 1));
    return text;
}

// A size in bytes as "df -h" writes it: powers of 1024 with the suffixes K, M,
// G, T, P, E, one decimal below 10 ("1.5G", "4.0K"), none from 10 on ("12M"),
// plain bytes below 1024 ("512"), always rounded up.
std::string DiskSize(unsigned long long bytes);

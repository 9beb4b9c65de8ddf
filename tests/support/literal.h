#pragma once

#include <string>

// A regular expression (for death tests) that matches the text literally.
inline std::string Literal(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (std::string("\\.[](){}*+?|^$").find(c) != std::string::npos)
            out += '\\';
        out += c;
    }
    return out;
}

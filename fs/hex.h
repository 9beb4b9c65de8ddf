#pragma once

#include <string>

// Lower-case hex of any bytes, for the small text files travok keeps (its
// journal and its state), so that every byte of a path comes back exactly.
std::string Hex(const std::string& bytes);

// The bytes of hex (an empty value gives no bytes), or false when it is not
// lower-case hex of whole bytes.
bool FromHex(const std::string& hex, std::string& bytes);

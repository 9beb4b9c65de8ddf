#pragma once

#include "fs/listing.h"

#include <string>
#include <vector>

// A listing's names as strings, for comparing whole listings in tests.
using EntryNames = std::vector<std::string>;

inline EntryNames NamesOf(const EntryList& list) {
    EntryNames names;
    for (size_t i = 0; i < list.size(); i++)
        names.emplace_back(list[i]);
    return names;
}

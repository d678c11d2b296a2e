// The colour sets file of the game (ja2pal.dat) built for tests from its
// layout alone: u32 number of ranges, one set count a range (counted from
// the sets), each range's first and last entry (u8 each), u32 number of
// sets, then each set: its range (u8), a 30-byte name padded with zeros, the
// number of colours (u8) and 3 bytes a colour.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "support/Fixtures.h"

namespace fx {

struct ColourSet {
    int range;
    std::string name;
    Bytes colours;  // red, green, blue a colour
};

inline Bytes ColourSetsFile(const std::vector<std::pair<int, int>>& ranges, const std::vector<ColourSet>& sets) {
    Bytes b(4);
    Put32(b, 0, static_cast<std::uint32_t>(ranges.size()));
    for (std::size_t r = 0; r < ranges.size(); ++r)
        b.push_back(static_cast<std::uint8_t>(
            std::count_if(sets.begin(), sets.end(), [&](const ColourSet& s) { return s.range == int(r); })));
    for (auto [first, last] : ranges) {
        b.push_back(static_cast<std::uint8_t>(first));
        b.push_back(static_cast<std::uint8_t>(last));
    }
    const std::size_t at = b.size();
    b.resize(at + 4);
    Put32(b, at, static_cast<std::uint32_t>(sets.size()));
    for (const ColourSet& s : sets) {
        b.push_back(static_cast<std::uint8_t>(s.range));
        std::string name = s.name.substr(0, 30);
        name.resize(30, '\0');
        b.insert(b.end(), name.begin(), name.end());
        b.push_back(static_cast<std::uint8_t>(s.colours.size() / 3));
        b.insert(b.end(), s.colours.begin(), s.colours.end());
    }
    return b;
}

}  // namespace fx

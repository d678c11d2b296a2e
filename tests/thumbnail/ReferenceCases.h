// The pictures of the thumbnail reference test: each case is an STI image
// made here from a fixed pseudo-random sequence and the size asked for; its
// expected thumbnail is kept as reference/<name>.png (made by the thumbnailer
// of the release before this one, whose pixels this one keeps: equal for
// enlargements, within 1 per channel for reductions).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/Fixtures.h"
#include "tests/core/sti_support.h"

namespace thumbref {

struct TCase {
    std::string name;
    fx::Bytes file;
    int size;
    bool reduced;  // the picture is larger than size x size
};

// A fixed pseudo-random sequence (a 32-bit linear congruential generator).
class TRandom {
public:
    explicit TRandom(std::uint32_t seed) : state_(seed) {}
    std::uint32_t Next() {
        state_ = state_ * 1664525u + 1013904223u;
        return state_ >> 8;
    }

private:
    std::uint32_t state_;
};

// An indexed image of one page: a random palette (entry 0's colour used by
// no other entry), indices random with about `clearPercent` % of entry 0,
// in runs so that see-through areas meet opaque ones at many edges.
inline fx::Bytes NoisePage(std::uint32_t seed, std::int16_t width, std::int16_t height, int clearPercent) {
    TRandom random(seed);
    fx::Sti sti;
    sti.palette.resize(768);
    for (int i = 0; i < 768; ++i) sti.palette[i] = static_cast<std::uint8_t>(random.Next());
    sti.palette[0] = 1;  // entry 0: (1, 2, 3), no other entry has it
    sti.palette[1] = 2;
    sti.palette[2] = 3;
    for (int i = 1; i < 256; ++i)
        if (sti.palette[3 * i] == 1 && sti.palette[3 * i + 1] == 2 && sti.palette[3 * i + 2] == 3)
            sti.palette[3 * i] = 9;
    std::vector<std::vector<std::uint8_t>> rows(static_cast<std::size_t>(height));
    for (auto& row : rows) {
        while (static_cast<int>(row.size()) < width) {
            const int run = 1 + static_cast<int>(random.Next() % 6);
            const bool clear = static_cast<int>(random.Next() % 100) < clearPercent;
            for (int k = 0; k < run && static_cast<int>(row.size()) < width; ++k)
                row.push_back(clear ? 0 : static_cast<std::uint8_t>(1 + random.Next() % 255));
        }
    }
    sti.pages = {fx::Page{width, height, 0, 0, stitest::EncodeRows(rows)}};
    return sti.Build();
}

// A 16-bit picture of random words.
inline fx::Bytes NoisePicture(std::uint32_t seed, std::int16_t width, std::int16_t height) {
    TRandom random(seed);
    std::vector<std::uint16_t> words(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (auto& w : words) w = static_cast<std::uint16_t>(random.Next());
    return fx::TrueColorSti(width, height, words);
}

inline std::vector<TCase> Cases() {
    return {
        {"pattern-300x40-at-128", stitest::Build({stitest::PatternPage(300, 40)}), 128, true},
        {"noise-97x61-at-40", NoisePage(1, 97, 61, 30), 40, true},
        {"noise-1000x13-at-256", NoisePage(2, 1000, 13, 20), 256, true},
        {"noise-60x60-at-59", NoisePage(3, 60, 60, 40), 59, true},
        {"noise-333x120-at-100", NoisePage(4, 333, 120, 50), 100, true},
        {"noise-64x64-at-64", NoisePage(5, 64, 64, 30), 64, false},
        {"noise-7x5-at-64", NoisePage(6, 7, 5, 30), 64, false},
        {"noise-13x31-at-128", NoisePage(7, 13, 31, 30), 128, false},
        {"picture-50x30-at-32", NoisePicture(8, 50, 30), 32, true},
        {"picture-5x3-at-16", NoisePicture(9, 5, 3), 16, false},
        {"picture-301x77-at-128", NoisePicture(10, 301, 77), 128, true},
    };
}

}  // namespace thumbref

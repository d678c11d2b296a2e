// The game's sets of colours (binarydata/ja2pal.dat): ranges of palette
// entries and named sets of colours for them, as the game copies hair,
// vest, trousers and skin colours onto a soldier's palette. See
// ColourSets.cpp for the layout.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats/PaletteFiles.h"
#include "formats/Results.h"

// A range of palette entries, first to last (both included), and how many
// sets the file says it has.
struct TColourRange {
    int first = 0;
    int last = 0;
    int sets = 0;
};

// A named set of colours for one range: red, green, blue for each colour.
struct TColourSet {
    int range = 0;
    std::string name;
    std::vector<std::uint8_t> colours;  // 3 bytes a colour
    int Count() const { return static_cast<int>(colours.size() / 3); }
};

struct TColourSets {
    std::vector<TColourRange> ranges;
    std::vector<TColourSet> sets;
    // The set of that name (case does not matter); null when none has it.
    const TColourSet* Find(std::string_view name) const;
};

// Reads ja2pal.dat's bytes. Nothing is allocated for more ranges or sets
// than the bytes can hold.
// rc::kOk; rc::kBadPaletteFile when the bytes end inside a range or set, a
// set names a range the file does not have, or the file counts more than 256
// ranges (a set names its range in one byte).
rc ReadColourSets(std::span<const std::uint8_t> bytes, TColourSets& sets);

// Copies the set's colours onto its range of `palette`, first to last in
// order: a set of fewer colours than its range changes only as many
// entries, the colours of a longer one past the range's last entry are not
// used.
void ApplyColourSet(const TColourSets& sets, const TColourSet& set, TPaletteBytes& palette);

// Applies the named sets in turn. rc::kOk; rc::kNoSuchColourSet when a name
// is not a set's (`unknown` gets it, and the palette is left as it was).
rc ApplyColourSets(const TColourSets& sets, const std::vector<std::string>& names, TPaletteBytes& palette,
                   std::string& unknown);

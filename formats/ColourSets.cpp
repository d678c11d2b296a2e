// The game's sets of colours, ja2pal.dat, read by hand (a file of the game's
// own that no library reads).
//
// File layout (all integers little-endian):
//
//   bytes 0..3          RangeCount: unsigned 32-bit number of ranges N
//   N bytes             the number of sets of each range, range 0 first
//   N × 2 bytes         each range's first and last palette entry (u8, u8)
//   4 bytes             SetCount: unsigned 32-bit number of sets M
//   M sets, one after another, each:
//     byte  0           SetRange: the range it colours (u8)
//     bytes 1..30       SetName: text, NUL-padded (the whole field when it
//                       holds no NUL)
//     byte  31          SetColourCount: number of colours K (u8)
//     bytes 32..        K × (red, green, blue)
//
// A set replaces the palette entries of its range, first to last, with its
// colours in order. Bytes after the last set are not read.
#include "formats/ColourSets.h"

#include <algorithm>

#include "platform/Bytes.h"
#include "platform/Text.h"

namespace {

constexpr std::size_t kRangeCount = 0;
constexpr std::size_t kRangeTable = 4;  // then the N counts, then N × (first, last)
constexpr std::size_t kRangeFirst = 0;  // inside a range's two bytes
constexpr std::size_t kRangeLast = 1;
constexpr std::size_t kSetRange = 0;  // inside a set
constexpr std::size_t kSetName = 1;
constexpr std::size_t kSetNameLength = 30;
constexpr std::size_t kSetColourCount = 31;
constexpr std::size_t kSetColours = 32;
constexpr std::uint32_t kMaxRanges = 256;  // SetRange is one byte

}  // namespace

const TColourSet* TColourSets::Find(std::string_view name) const {
    for (const TColourSet& set : sets)
        if (SameText(set.name, name)) return &set;
    return nullptr;
}

rc ReadColourSets(std::span<const std::uint8_t> bytes, TColourSets& out) {
    TByteReader reader(bytes);
    std::uint32_t rangeCount = 0;
    if (!reader.U32(kRangeCount, rangeCount)) return rc::kBadPaletteFile;
    // A set names its range in one byte, so a range past the 256th could
    // never be coloured: a file that counts more is no file of the game's
    // (and the viewer's dialog would make a row for each).
    if (rangeCount > kMaxRanges) return rc::kBadPaletteFile;
    // Each range takes 3 bytes: checked before anything is allocated.
    const std::uint64_t rangeBytes = std::uint64_t(rangeCount) * 3;
    if (!reader.Has(kRangeTable, rangeBytes)) return rc::kBadPaletteFile;
    TColourSets read;
    read.ranges.resize(rangeCount);
    const std::uint64_t bounds = kRangeTable + rangeCount;
    for (std::uint32_t i = 0; i < rangeCount; ++i) {
        std::uint8_t sets = 0, first = 0, last = 0;
        reader.U8(kRangeTable + i, sets);
        reader.U8(bounds + 2 * std::uint64_t(i) + kRangeFirst, first);
        reader.U8(bounds + 2 * std::uint64_t(i) + kRangeLast, last);
        read.ranges[i] = {.first = first, .last = last, .sets = sets};
    }
    std::uint64_t at = kRangeTable + rangeBytes;
    std::uint32_t setCount = 0;
    if (!reader.U32(at, setCount)) return rc::kBadPaletteFile;
    at += 4;
    // Each set takes at least its 32 fixed bytes.
    if (setCount > (bytes.size() - at) / kSetColours) return rc::kBadPaletteFile;
    read.sets.reserve(setCount);
    for (std::uint32_t i = 0; i < setCount; ++i) {
        std::uint8_t range = 0, count = 0;
        char name[kSetNameLength];
        if (!reader.U8(at + kSetRange, range) || !reader.Read(at + kSetName, name, kSetNameLength) ||
            !reader.U8(at + kSetColourCount, count))
            return rc::kBadPaletteFile;
        if (range >= rangeCount) return rc::kBadPaletteFile;
        TColourSet set;
        set.range = range;
        set.name.assign(name, std::find(name, name + kSetNameLength, '\0'));
        set.colours.resize(std::size_t(count) * 3);
        if (!reader.Read(at + kSetColours, set.colours.data(), set.colours.size())) return rc::kBadPaletteFile;
        at += kSetColours + set.colours.size();
        read.sets.push_back(std::move(set));
    }
    out = std::move(read);
    return rc::kOk;
}

void ApplyColourSet(const TColourSets& sets, const TColourSet& set, TPaletteBytes& palette) {
    if (set.range < 0 || static_cast<std::size_t>(set.range) >= sets.ranges.size()) return;
    const TColourRange& range = sets.ranges[set.range];
    for (int entry = range.first, c = 0; entry <= range.last && c < set.Count(); ++entry, ++c)
        std::copy_n(set.colours.begin() + 3 * c, 3, palette.begin() + 3 * entry);
}

rc ApplyColourSets(const TColourSets& sets, const std::vector<std::string>& names, TPaletteBytes& palette,
                   std::string& unknown) {
    std::vector<const TColourSet*> found;
    for (const std::string& name : names) {
        const TColourSet* set = sets.Find(name);
        if (!set) {
            unknown = name;
            return rc::kNoSuchColourSet;
        }
        found.push_back(set);
    }
    for (const TColourSet* set : found) ApplyColourSet(sets, *set, palette);
    return rc::kOk;
}

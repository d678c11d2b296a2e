// Palettes made for true-colour pictures (see PaletteMaker.h).
#include "formats/PaletteMaker.h"

#include <algorithm>
#include <unordered_map>

namespace {

// Reduces a true-colour picture to at most 256 palette entries and one index byte a pixel.
// MakePalette counts the distinct colours first: when they fit they are copied into the palette
// unchanged, otherwise BuildEntries derives entries from the counts and NearestIndices maps the
// pixels onto them. Between these steps a colour travels as one packed 32-bit number, while
// palettes are flat red, green, blue bytes. Alpha matters only with zeroSeeThrough, when a pixel
// of alpha 0 takes entry 0.
constexpr int kEntries = 256;
// Rounds of moving each entry to the mean of its colours.
constexpr int kRefineRounds = 4;
// Beyond this many distinct colours the rounds would take long; median cut
// alone serves.
constexpr std::size_t kRefineColoursAtMost = std::size_t(1) << 20;

// One distinct colour and the pixels that have it. The counts weight the medians and means, so
// building entries costs by distinct colours, not by picture size.
struct TColourCount {
    std::uint32_t colour;  // red | green << 8 | blue << 16
    std::uint32_t count;
};

int Channel(std::uint32_t colour, int c) { return static_cast<int>((colour >> (8 * c)) & 0xFF); }

std::uint32_t ColourAt(const TBitmap& picture, int x, int y) { return PixelColour(picture.ScanLine(y) + 3 * x); }

// A null `alpha` means that no pixel is see-through. Only 0 counts: a pixel of alpha 1 is drawn
// like one of 255.
bool SeeThrough(const std::vector<std::uint8_t>* alpha, std::size_t i) { return alpha && (*alpha)[i] == 0; }

void PutEntry(std::array<std::uint8_t, 768>& palette, int index, std::uint32_t colour) {
    for (int c = 0; c < 3; ++c) palette[3 * index + c] = static_cast<std::uint8_t>(Channel(colour, c));
}

// Squared distance, at most 3 × 255 × 255 = 195075, so an int holds it. It is 0 only for the very
// same colour, which lets the searches stop early.
int Distance(std::uint32_t a, const std::uint8_t* entry) {
    int d = 0;
    for (int c = 0; c < 3; ++c) {
        const int e = Channel(a, c) - entry[c];
        d += e * e;
    }
    return d;
}

// A box of the median cut: colours[begin, end).
struct TBox {
    std::size_t begin, end;
    int channel = 0;  // the widest
    int range = 0;    // its extent
    std::uint64_t pixels = 0;
};

// The box must hold at least one colour, or `lo` and `hi` keep their starting values and the
// extent comes out as -255. On equal extents the lower channel wins, red before green before blue.
void Measure(const std::vector<TColourCount>& colours, TBox& box) {
    int lo[3] = {255, 255, 255}, hi[3] = {0, 0, 0};
    box.pixels = 0;
    for (std::size_t i = box.begin; i < box.end; ++i) {
        for (int c = 0; c < 3; ++c) {
            lo[c] = std::min(lo[c], Channel(colours[i].colour, c));
            hi[c] = std::max(hi[c], Channel(colours[i].colour, c));
        }
        box.pixels += colours[i].count;
    }
    box.channel = 0;
    for (int c = 1; c < 3; ++c)
        if (hi[c] - lo[c] > hi[box.channel] - lo[box.channel]) box.channel = c;
    box.range = hi[box.channel] - lo[box.channel];
}

// `count` entries from the colours: median cut, each box split at the
// pixel-weighted median of its widest channel, the box of most pixels times
// extent first; each entry the mean of its box; then the refining rounds.
std::vector<std::uint32_t> BuildEntries(std::vector<TColourCount>& colours, int count) {
    std::vector<TBox> boxes{{0, colours.size()}};
    Measure(colours, boxes[0]);
    while (static_cast<int>(boxes.size()) < count) {
        std::size_t pick = boxes.size();
        // Starting at 0 with a strict comparison keeps out boxes without extent, which no split
        // could improve.
        double best = 0;
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            const double score = static_cast<double>(boxes[i].pixels) * boxes[i].range;
            // A box of 100 pixels and extent 10 scores 1000 and is split before one of 300 pixels
            // and extent 3, which scores 900.
            if (boxes[i].end - boxes[i].begin > 1 && score > best) best = score, pick = i;
        }
        // No box can be split further, so fewer than `count` entries are returned.
        if (pick == boxes.size()) break;
        TBox box = boxes[pick];
        const int c = box.channel;
        // Only this box's own range is sorted, so the ranges of the other boxes keep their
        // colours. The caller's vector is left reordered.
        std::sort(
            colours.begin() + static_cast<std::ptrdiff_t>(box.begin),
            colours.begin() + static_cast<std::ptrdiff_t>(box.end),
            [c](const TColourCount& a, const TColourCount& b) { return Channel(a.colour, c) < Channel(b.colour, c); });
        std::uint64_t half = 0;
        std::size_t split = box.begin + 1;
        // Stopping one short of the end leaves the right half at least one colour. Counts 5, 1, 1,
        // 1 split after the first, as 5 × 2 >= 8; counts 1, 1, 6 never reach half within the loop
        // and split before the last.
        for (std::size_t i = box.begin; i + 1 < box.end; ++i) {
            half += colours[i].count;
            split = i + 1;
            if (half * 2 >= box.pixels) break;
        }
        TBox left{box.begin, split}, right{split, box.end};
        Measure(colours, left);
        Measure(colours, right);
        boxes[pick] = left;
        boxes.push_back(right);
    }
    std::vector<std::array<double, 3>> means(boxes.size());
    for (std::size_t b = 0; b < boxes.size(); ++b) {
        double sum[3] = {0, 0, 0};
        for (std::size_t i = boxes[b].begin; i < boxes[b].end; ++i)
            for (int c = 0; c < 3; ++c) sum[c] += static_cast<double>(Channel(colours[i].colour, c)) * colours[i].count;
        // The divisor is not 0: each box holds a colour, and each colour was counted at least
        // once.
        for (int c = 0; c < 3; ++c) means[b][c] = sum[c] / static_cast<double>(boxes[b].pixels);
    }
    auto toColour = [](const std::array<double, 3>& m) {
        std::uint32_t v = 0;
        // Adding 0.5 before the cast cuts off the fraction rounds to nearest: a mean of 127.5
        // becomes 128.
        for (int c = 0; c < 3; ++c) v |= static_cast<std::uint32_t>(std::clamp(m[c] + 0.5, 0.0, 255.0)) << (8 * c);
        return v;
    };
    std::vector<std::uint32_t> entries;
    for (const auto& m : means) entries.push_back(toColour(m));
    if (colours.size() > kRefineColoursAtMost) return entries;
    for (int round = 0; round < kRefineRounds; ++round) {
        // A fixed copy of the entries, so that all colours of a round are compared with the same
        // palette while the sums build up.
        std::array<std::uint8_t, 768> palette{};
        for (std::size_t i = 0; i < entries.size(); ++i) PutEntry(palette, static_cast<int>(i), entries[i]);
        std::vector<std::array<double, 4>> sums(entries.size(), {0, 0, 0, 0});
        for (const TColourCount& cc : colours) {
            int best = 0, bestDistance = Distance(cc.colour, &palette[0]);
            for (std::size_t i = 1; i < entries.size() && bestDistance; ++i) {
                const int d = Distance(cc.colour, &palette[3 * i]);
                if (d < bestDistance) best = static_cast<int>(i), bestDistance = d;
            }
            for (int c = 0; c < 3; ++c) sums[best][c] += static_cast<double>(Channel(cc.colour, c)) * cc.count;
            sums[best][3] += cc.count;
        }
        // An entry that was nearest to no colour keeps its value, as its mean would divide by 0.
        for (std::size_t i = 0; i < entries.size(); ++i)
            if (sums[i][3] > 0)
                entries[i] = toColour({sums[i][0] / sums[i][3], sums[i][1] / sums[i][3], sums[i][2] / sums[i][3]});
    }
    return entries;
}

}  // namespace

// `first` must be below 256, since its entry is read before the loop checks the range.
int NearestEntry(std::uint32_t colour, const std::array<std::uint8_t, 768>& palette, int first) {
    int best = first, bestDistance = Distance(colour, &palette[3 * first]);
    for (int i = first + 1; i < kEntries && bestDistance; ++i) {
        const int d = Distance(colour, &palette[3 * i]);
        if (d < bestDistance) best = i, bestDistance = d;
    }
    return best;
}

std::vector<std::uint8_t> NearestIndices(const TBitmap& picture, const std::array<std::uint8_t, 768>& palette,
                                         const std::vector<std::uint8_t>* alpha, bool zeroSeeThrough) {
    const int w = picture.Width(), h = picture.Height();
    std::vector<std::uint8_t> indices(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    // Remembers the answer for each colour, so the search through the palette runs once for a
    // colour however many pixels share it.
    std::unordered_map<std::uint32_t, std::uint8_t> found;
    const int first = zeroSeeThrough ? 1 : 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::size_t i =
                static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x);
            if (zeroSeeThrough && SeeThrough(alpha, i)) {
                indices[i] = 0;
                continue;
            }
            const std::uint32_t colour = ColourAt(picture, x, y);
            auto it = found.find(colour);
            if (it == found.end())
                it = found.emplace(colour, static_cast<std::uint8_t>(NearestEntry(colour, palette, first))).first;
            indices[i] = it->second;
        }
    return indices;
}

TMadePalette MakePalette(const TBitmap& picture, const std::vector<std::uint8_t>* alpha, bool zeroSeeThrough) {
    TMadePalette made;
    const int w = picture.Width(), h = picture.Height();
    const std::size_t pixels = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
    // With alpha dropped, SeeThrough is false for every pixel below, and no entry is set aside for
    // such pixels.
    if (!zeroSeeThrough) alpha = nullptr;
    made.Indices.resize(pixels);

    // The distinct colours in scan order, see-through pixels first as one.
    std::unordered_map<std::uint32_t, std::uint32_t> order;  // colour -> place in scan order
    std::vector<TColourCount> colours;
    bool seeThrough = false;
    std::uint32_t seeThroughColour = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::size_t i =
                static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x);
            if (SeeThrough(alpha, i)) {
                if (!seeThrough) seeThroughColour = ColourAt(picture, x, y);
                seeThrough = true;
                continue;
            }
            // The size is the new colour's place only if it was not there yet; otherwise emplace
            // keeps the old one. Pixels A, B, A give places 0 and 1 with counts 2 and 1.
            const auto [it, added] = order.emplace(ColourAt(picture, x, y), static_cast<std::uint32_t>(colours.size()));
            if (added) colours.push_back({it->first, 0});
            ++colours[it->second].count;
        }
    made.Colours = static_cast<int>(colours.size()) + (seeThrough ? 1 : 0);
    const int first = seeThrough ? 1 : 0;
    // This entry also survives in a built palette, whose colours then start at entry 1. Without a
    // see-through pixel, entry 0 of such a palette stays black.
    if (seeThrough) PutEntry(made.Palette, 0, seeThroughColour);

    // The see-through entry counts too: 256 drawn colours and one see-through pixel make 257 and
    // need a built palette. An empty picture ends here, so BuildEntries is not called without
    // colours.
    if (made.Colours <= kEntries) {
        made.Exact = true;
        for (std::size_t k = 0; k < colours.size(); ++k)
            PutEntry(made.Palette, first + static_cast<int>(k), colours[k].colour);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const std::size_t i =
                    static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x);
                // The cast loses nothing, since `first` plus the highest place is at most 255
                // here.
                made.Indices[i] =
                    SeeThrough(alpha, i) ? 0 : static_cast<std::uint8_t>(first + order[ColourAt(picture, x, y)]);
            }
        return made;
    }

    // Too many colours: a built palette, entry 0 kept out of it for an STI.
    const int reserved = zeroSeeThrough ? 1 : 0;
    // The places in `order` stop matching `colours` once BuildEntries sorts it, so they must not
    // be used after this point.
    order.clear();
    const std::vector<std::uint32_t> entries = BuildEntries(colours, kEntries - reserved);
    for (std::size_t k = 0; k < entries.size(); ++k) PutEntry(made.Palette, reserved + static_cast<int>(k), entries[k]);
    made.Indices = NearestIndices(picture, made.Palette, alpha, zeroSeeThrough);
    return made;
}

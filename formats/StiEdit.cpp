// Editing of indexed STI images: building a palette from true-colour
// pictures, mapping pixels to palette indices, encoding pages in the
// transparent-run encoding, adding, replacing and deleting pages, and writing
// the file back (the layout and its field offsets are in StiLayout.h).
//
// Colour matching keeps the results of a plain scan of all 256 entries:
// exact matching gives the first entry of the pixel's colour and 0 when there
// is none; nearest matching gives the entry at the smallest squared distance,
// the lowest index among equals. The single-pixel matchers are that scan. The
// whole-picture paths (MatchPixels, EncodePage, BuildPalette) build lookup
// tables from Palette at the start of each call, so a palette changed between
// calls (Open, AddPaletteColor, or code writing Palette directly) is always
// seen; nothing is cached across calls.
#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <limits>
#include <memory>

#include "formats/FileIo.h"
#include "formats/PcxPicture.h"
#include "formats/Sti.h"
#include "formats/PlatformResult.h"
#include "formats/StiEditor.h"
#include "platform/Bytes.h"
#include "platform/Bmp.h"
#include "platform/Paths.h"
#include "platform/Pcx.h"
#include "platform/PlatformError.h"
#include "platform/Png.h"
#include "platform/Tga.h"
#include "platform/Text.h"

namespace {

constexpr int kPaletteEntries = 256;
constexpr int kMaxRun = 127;  // longest run either kind of run byte can count
constexpr std::uint8_t kEndOfRow = 0x00;
// Larger than any squared distance between two colours (3 x 255^2).
constexpr int kNoDistance = 1 << 24;

std::uint32_t Scramble(std::uint32_t colour) { return colour * 2654435761u; }

// Colours of at most 256 palette entries, each with the index it was
// inserted with; the first insertion of a colour stays.
class TColourIndex {
public:
    void Insert(std::uint32_t colour, std::uint8_t index) {
        unsigned s = Slot(colour);
        while (keys_[s] != 0) {
            if (keys_[s] == colour + 1) return;
            s = (s + 1) & (kSlots - 1);
        }
        keys_[s] = colour + 1;
        index_[s] = index;
    }
    // The index of the colour, or -1.
    int Find(std::uint32_t colour) const {
        for (unsigned s = Slot(colour);; s = (s + 1) & (kSlots - 1)) {
            if (keys_[s] == colour + 1) return index_[s];
            if (keys_[s] == 0) return -1;
        }
    }

private:
    // Four slots per possible entry keep the probe chains short.
    static constexpr unsigned kSlots = 4 * kPaletteEntries;
    static unsigned Slot(std::uint32_t colour) { return Scramble(colour) >> 22; }
    std::array<std::uint32_t, kSlots> keys_{};  // colour + 1; 0 is a free slot
    std::array<std::uint8_t, kSlots> index_{};
};

// Nearest matching without visiting every entry. Colour space is cut into
// cubes of 16 x 16 x 16; for a cube, the candidates are the entries whose
// closest point of the cube is no farther than the best entry's farthest
// point. Every other entry is strictly farther from any colour in the cube
// than that best entry, so it can neither win nor tie, and scanning the
// candidates in index order with the same strict comparison as the full scan
// gives the same index, ties included. A cube's candidates are found the
// first time a pixel falls into it. A cube with more than kMaxCandidates of
// them (palettes of colours packed close together keep nearly every entry)
// is searched by the full scan instead, which is cheaper there: it runs over
// the entries' channels in plain arrays, distances first and then the first
// smallest, so the compiler makes vector code of it. Results are also
// remembered per colour in a direct-mapped cache sized to the picture.
class TNearestIndex {
public:
    TNearestIndex(const std::array<std::uint8_t, kStiPaletteSize>& palette, std::size_t pixels) {
        TColourIndex seen;
        for (int i = 0; i < kPaletteEntries; ++i) {
            const std::uint32_t c = EntryColour(palette, i);
            if (seen.Find(c) >= 0) continue;  // a later duplicate never wins
            seen.Insert(c, static_cast<std::uint8_t>(i));
            red_[count_] = palette[3 * i];
            green_[count_] = palette[3 * i + 1];
            blue_[count_] = palette[3 * i + 2];
            index_[count_] = static_cast<std::uint8_t>(i);
            ++count_;
        }
        // Places after the distinct colours: farther than any entry from every colour.
        for (int k = count_; k < kPaletteEntries; ++k) red_[k] = green_[k] = blue_[k] = kUnusedChannel;
        cubeStart_.fill(kUnknown);
        std::size_t slots = kMinCache;
        while (slots < kMaxCache && slots < 2 * pixels) slots *= 2;
        cacheKeys_.assign(slots, 0);
        cacheIndex_.assign(slots, 0);
        cacheShift_ = 32;
        for (std::size_t n = slots; n > 1; n /= 2) --cacheShift_;
    }

    std::uint8_t Find(const std::uint8_t* bgr) {
        const std::uint32_t colour = PixelColour(bgr);
        const std::size_t slot = Scramble(colour) >> cacheShift_;
        if (cacheKeys_[slot] == colour + 1) return cacheIndex_[slot];
        const std::uint8_t index = Search(bgr[2], bgr[1], bgr[0]);
        cacheKeys_[slot] = colour + 1;
        cacheIndex_[slot] = index;
        return index;
    }

private:
    static constexpr std::size_t kMinCache = 256;
    static constexpr std::size_t kMaxCache = 1 << 16;
    static constexpr int kCubeBits = 4;  // cubes of 16 levels per channel
    static constexpr int kCubesPerAxis = 256 >> kCubeBits;
    static constexpr int kCubes = kCubesPerAxis * kCubesPerAxis * kCubesPerAxis;
    // Above this many candidates the full scan is the cheaper search.
    static constexpr int kMaxCandidates = 24;
    static constexpr int kUnknown = -1;   // cubeStart_: candidates not yet found
    static constexpr int kFullScan = -2;  // cubeStart_: too many candidates
    // A channel value of unused places: farther than 3 x 255^2 from any
    // colour, and 3 x (1024 + 255)^2 x 256 still fits an int.
    static constexpr int kUnusedChannel = 1024;

    std::uint8_t Search(int red, int green, int blue) {
        const int cube =
            ((red >> kCubeBits) * kCubesPerAxis + (green >> kCubeBits)) * kCubesPerAxis + (blue >> kCubeBits);
        if (cubeStart_[cube] == kUnknown) FillCube(cube, red >> kCubeBits, green >> kCubeBits, blue >> kCubeBits);
        if (cubeStart_[cube] == kFullScan) return Scan(red, green, blue);
        int best = kNoDistance;
        std::uint8_t result = 0;
        const std::uint8_t* c = candidates_.data() + cubeStart_[cube];
        for (int k = 0; k < cubeCount_[cube]; ++k) {
            const int e = c[k];
            const int dr = red_[e] - red, dg = green_[e] - green, db = blue_[e] - blue;
            const int d = dr * dr + dg * dg + db * db;
            if (d < best) {
                best = d;
                result = index_[e];
            }
        }
        return result;
    }

    // Every distinct entry: the first one at the smallest distance. Each
    // place's distance and position make one key (distance * 256 + place),
    // whose smallest value is the smallest distance at its lowest place; the
    // loop runs over all 256 places (unused ones lie beyond any colour), a
    // fixed count the compiler turns into vector code without a remainder.
    std::uint8_t Scan(int red, int green, int blue) const {
        int best = INT_MAX;
        for (int k = 0; k < kPaletteEntries; ++k) {
            const int dr = red_[k] - red, dg = green_[k] - green, db = blue_[k] - blue;
            best = std::min(best, (dr * dr + dg * dg + db * db) << 8 | k);
        }
        return index_[best & 0xFF];
    }

    // Squared distances from an entry to the nearest and farthest points of a cube.
    static int Axis(int v, int lo, int& far) {
        const int hi = lo + (1 << kCubeBits) - 1;
        far = std::max(v - lo, hi - v);
        return v < lo ? lo - v : v > hi ? v - hi : 0;
    }
    void FillCube(int cube, int r, int g, int b) {
        int bestFar = INT_MAX;
        for (int i = 0; i < count_; ++i) {
            int fr, fg, fb;
            const int nr = Axis(red_[i], r << kCubeBits, fr);
            const int ng = Axis(green_[i], g << kCubeBits, fg);
            const int nb = Axis(blue_[i], b << kCubeBits, fb);
            distance_[i] = nr * nr + ng * ng + nb * nb;
            bestFar = std::min(bestFar, fr * fr + fg * fg + fb * fb);
        }
        int found = 0;
        for (int i = 0; i < count_; ++i) found += distance_[i] <= bestFar;
        if (found > kMaxCandidates) {
            cubeStart_[cube] = kFullScan;
            return;
        }
        cubeStart_[cube] = static_cast<int>(candidates_.size());
        for (int i = 0; i < count_; ++i)
            if (distance_[i] <= bestFar) candidates_.push_back(static_cast<std::uint8_t>(i));
        cubeCount_[cube] = found;
    }

    // The distinct colours in index order, channel by channel.
    int count_ = 0;
    alignas(64) std::array<int, kPaletteEntries> red_{};
    alignas(64) std::array<int, kPaletteEntries> green_{};
    alignas(64) std::array<int, kPaletteEntries> blue_{};
    alignas(64) std::array<int, kPaletteEntries> distance_{};  // scratch of FillCube
    std::array<std::uint8_t, kPaletteEntries> index_{};
    std::array<int, kCubes> cubeStart_{};  // into candidates_, or kUnknown / kFullScan
    std::array<int, kCubes> cubeCount_{};
    std::vector<std::uint8_t> candidates_;  // positions in the arrays above
    std::vector<std::uint32_t> cacheKeys_;  // colour + 1; 0 is an empty slot
    std::vector<std::uint8_t> cacheIndex_;
    int cacheShift_ = 32;
};

// MatchColor for whole rows, with the tables of one call.
class TRowMatcher {
public:
    TRowMatcher(const std::array<std::uint8_t, kStiPaletteSize>& palette, bool nearest, std::size_t pixels) {
        if (nearest) {
            nearest_ = std::make_unique<TNearestIndex>(palette, pixels);
        } else {
            for (int i = 0; i < kPaletteEntries; ++i)
                exact_.Insert(EntryColour(palette, i), static_cast<std::uint8_t>(i));
        }
    }

    void Row(const std::uint8_t* bgr, int width, std::uint8_t* out) {
        if (nearest_) {
            for (int x = 0; x < width; ++x) out[x] = nearest_->Find(bgr + 3 * x);
            return;
        }
        // Neighbouring pixels often share a colour.
        std::uint32_t last = 0xFFFFFFFF;
        std::uint8_t lastIndex = 0;
        for (int x = 0; x < width; ++x) {
            const std::uint32_t c = PixelColour(bgr + 3 * x);
            if (c != last) {
                const int found = exact_.Find(c);
                lastIndex = found < 0 ? 0 : static_cast<std::uint8_t>(found);
                last = c;
            }
            out[x] = lastIndex;
        }
    }

private:
    TColourIndex exact_;
    std::unique_ptr<TNearestIndex> nearest_;
};

std::size_t PixelCount(const TBitmap& bitmap) {
    return static_cast<std::size_t>(std::max(bitmap.Width(), 0)) *
           static_cast<std::size_t>(std::max(bitmap.Height(), 0));
}

// The worst case of a row is width + ceil(width / 2) + 1 bytes (single
// visible and transparent pixels alternating, visible at both ends): within
// 2 x width from width 2 on; one pixel needs 3 bytes, an empty row its end
// byte. Bitmaps hold at most 2^28 pixels, so this fits in 32 bits.
std::uint64_t EncodedCapacity(int width, int height) {
    const std::uint64_t w = static_cast<std::uint64_t>(std::max(width, 0));
    const std::uint64_t h = static_cast<std::uint64_t>(std::max(height, 0));
    if (w >= 2) return 2 * w * h;
    if (w == 1) return 3 * h;
    return h;
}

// Appends the runs of one row of indices at out[n], n moving past them.
// `out` has room for the row's worst case (see EncodedCapacity).
void EncodeRow(const std::uint8_t* row, int width, std::uint8_t* out, std::size_t& n) {
    int x = 0;
    do {
        // Transparent runs, as many as follow one another.
        for (;;) {
            int t = 0;
            while (x < width && row[x] == 0 && t < kMaxRun) ++x, ++t;
            if (t == 0) break;
            out[n++] = static_cast<std::uint8_t>(sti::kTransparentRun + t);
        }
        // One literal run; its count is 0 only at the end of the row,
        // where that 0 is the end byte.
        const std::size_t countAt = n++;
        int k = 0;
        while (x < width && row[x] != 0 && k < kMaxRun) {
            out[n++] = row[x];
            ++x, ++k;
        }
        out[countAt] = static_cast<std::uint8_t>(k);
        if (k > 0 && x == width) out[n++] = kEndOfRow;
    } while (x < width);
}

}  // namespace

// --- colour matching

std::uint8_t TStiEditor::MatchColor(const std::uint8_t* bgr) {
    return sti_.NearestMatch != 0 ? FindNearestColor(bgr) : FindExactColor(bgr);
}

std::uint8_t TStiEditor::FindExactColor(const std::uint8_t* bgr) {
    for (int i = 0; i < kPaletteEntries; ++i) {
        const std::uint8_t* e = sti_.Palette.data() + 3 * i;
        if (e[2] == bgr[0] && e[1] == bgr[1] && e[0] == bgr[2]) return static_cast<std::uint8_t>(i);
    }
    return 0;
}

std::uint8_t TStiEditor::FindNearestColor(const std::uint8_t* bgr) {
    int best = kNoDistance;
    std::uint8_t result = 0;
    for (int i = 0; i < kPaletteEntries; ++i) {
        const std::uint8_t* e = sti_.Palette.data() + 3 * i;
        const int dr = int(e[0]) - int(bgr[2]);
        const int dg = int(e[1]) - int(bgr[1]);
        const int db = int(e[2]) - int(bgr[0]);
        const int d = dr * dr + dg * dg + db * db;
        if (d < best) {
            best = d;
            result = static_cast<std::uint8_t>(i);
        }
    }
    return result;
}

void TStiEditor::MatchPixels(const TBitmap& bitmap, std::vector<std::uint8_t>& indices) const {
    const int width = bitmap.Width();
    const int height = bitmap.Height();
    indices.assign(PixelCount(bitmap), 0);
    if (indices.empty()) return;
    TRowMatcher matcher(sti_.Palette, sti_.NearestMatch != 0, indices.size());
    for (int y = 0; y < height; ++y)
        matcher.Row(bitmap.ScanLine(y), width, indices.data() + static_cast<std::size_t>(y) * width);
}

// --- palette building

rc TStiEditor::AddPaletteColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    // A count below 0 can only come from code writing sti_.PaletteUsed directly;
    // it must not index before the palette.
    if (sti_.PaletteUsed >= kPaletteEntries || sti_.PaletteUsed < 0) return rc::kPaletteFull;
    std::uint8_t* e = sti_.Palette.data() + 3 * sti_.PaletteUsed;
    e[0] = red;
    e[1] = green;
    e[2] = blue;
    ++sti_.PaletteUsed;
    return rc::kOk;
}

void TStiEditor::BuildPalette(const TBitmap& bitmap, int red, int green, int blue) {
    if (sti_.Pages().Empty()) {
        if (red == -1 || green == -1 || blue == -1)
            sti_.PaletteUsed = 0;
        else
            AddPaletteColor(static_cast<std::uint8_t>(red), static_cast<std::uint8_t>(green),
                            static_cast<std::uint8_t>(blue));
    }
    // Only the entries filled so far count; the ones after them hold leftovers.
    TColourIndex known;
    const int filled = std::clamp(sti_.PaletteUsed, 0, kPaletteEntries);
    for (int i = 0; i < filled; ++i) known.Insert(EntryColour(sti_.Palette, i), static_cast<std::uint8_t>(i));

    const int width = bitmap.Width();
    for (int y = 0; y < bitmap.Height() && sti_.PaletteUsed < kPaletteEntries; ++y) {
        const std::uint8_t* row = bitmap.ScanLine(y);
        for (int x = 0; x < width; ++x) {
            const std::uint8_t* p = row + 3 * x;
            const std::uint32_t c = PixelColour(p);
            if (known.Find(c) >= 0) continue;
            // Once the palette is full the rest of the row's new colours are dropped.
            if (AddPaletteColor(p[2], p[1], p[0]) == rc::kOk)
                known.Insert(c, static_cast<std::uint8_t>(sti_.PaletteUsed - 1));
        }
    }
}

// --- encoding

std::vector<std::uint8_t> TStiEditor::EncodePage(const TBitmap& bitmap, std::uint32_t& length) {
    const int width = std::max(bitmap.Width(), 0);
    const int height = std::max(bitmap.Height(), 0);
    std::vector<std::uint8_t> out(static_cast<std::size_t>(EncodedCapacity(width, height)));
    std::size_t n = 0;

    std::vector<std::uint8_t> row(static_cast<std::size_t>(width));
    TRowMatcher matcher(sti_.Palette, sti_.NearestMatch != 0, PixelCount(bitmap));
    for (int y = 0; y < height; ++y) {
        if (width > 0) matcher.Row(bitmap.ScanLine(y), width, row.data());
        EncodeRow(row.data(), width, out.data(), n);
    }
    length = static_cast<std::uint32_t>(n);
    return out;
}

std::vector<std::uint8_t> TStiEditor::EncodeIndices(std::span<const std::uint8_t> indices, int width, int height,
                                                    std::uint32_t& length) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    std::vector<std::uint8_t> out(static_cast<std::size_t>(EncodedCapacity(width, height)));
    std::size_t n = 0;
    if (indices.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) height = 0;
    for (int y = 0; y < height; ++y)
        EncodeRow(indices.data() + static_cast<std::size_t>(y) * width, width, out.data(), n);
    out.resize(n);
    length = static_cast<std::uint32_t>(n);
    return out;
}

// --- editing

void TStiEditor::UpdateOffsets() {
    std::uint32_t sum = 0;
    for (TStiRecord& page : sti_.pages_) {
        page.DataOffset = sum;
        sum += page.DataLength;
    }
    PutU16(sti_.Header.data() + sti::kPageCount, static_cast<std::uint16_t>(sti_.Pages().Count()));
    if (sti_.DataSizeMirror() == sti_.DataSize()) PutU32(sti_.Header.data() + sti::kDataSizeMirror, sum);
    PutU32(sti_.Header.data() + sti::kDataSize, sum);
    if (sti_.HasPageRecords())
        PutU32(sti_.Header.data() + sti::kRecordsSize,
               static_cast<std::uint32_t>(sti::kRecordSize * sti_.Pages().Count()));
}

void TStiEditor::AppendPage(std::string name, TStiRecord page) {
    sti_.names_.Add(std::move(name));
    sti_.pages_.push_back(std::move(page));
}

TStiRecord& TStiEditor::Page(int index) {
    (void)sti_.Page(index);  // refused outside the pages, as reading it is
    return sti_.pages_[static_cast<std::size_t>(index)];
}

rc TStiEditor::DeletePage(const std::string& name) {
    if (sti_.IsTrueColor()) return rc::kTrueColor;
    const int index = sti_.Pages().IndexOfText(name);
    if (index < 0) return rc::kNoSuchPage;
    sti_.names_.Delete(index);
    sti_.pages_.erase(sti_.pages_.begin() + index);
    return rc::kOk;
}

rc TStiEditor::AddPage(const TBitmap& bitmap, const std::string& name, std::uint8_t nearest, std::int16_t offsetX,
                       std::int16_t offsetY, int red, int green, int blue) {
    if (sti_.IsTrueColor()) return rc::kTrueColor;
    const int replace = name.empty() ? -1 : sti_.Pages().IndexOfText(name);
    // The header counts pages in a signed 16-bit field: one more page could
    // not be written. Refused before anything changes.
    if (replace < 0 && sti_.Pages().Count() >= kMaxStiPages) return rc::kTooManyPages;
    // A page's width and height are signed 16-bit fields as well: a larger
    // picture would be written with a wrapped size and decode as garbage.
    if (bitmap.Width() > kMaxStiPageSide || bitmap.Height() > kMaxStiPageSide) return rc::kPictureTooLarge;

    sti_.NearestMatch = nearest;
    if (sti_.Pages().Empty()) sti_.PaletteUsed = 0;
    if (sti_.NearestMatch == 0) BuildPalette(bitmap, red, green, blue);

    lastUnmatched_ = sti_.NearestMatch == 0 ? CountUnmatched(bitmap, nullptr) : 0;
    TStiRecord page;
    page.Data = EncodePage(bitmap, page.DataLength);
    page.Width = static_cast<std::uint16_t>(bitmap.Width());
    page.Height = static_cast<std::uint16_t>(bitmap.Height());
    page.OffsetX = offsetX;
    page.OffsetY = offsetY;
    StorePage(std::move(page), replace);
    return rc::kOk;
}

std::uint64_t TStiEditor::CountUnmatched(const TBitmap& bitmap, const std::vector<std::uint8_t>* alpha) const {
    // Exact matching looks at all 256 entries.
    TColourIndex known;
    for (int i = 0; i < kPaletteEntries; ++i) known.Insert(EntryColour(sti_.Palette, i), static_cast<std::uint8_t>(i));
    std::uint64_t count = 0;
    std::size_t at = 0;
    for (int y = 0; y < bitmap.Height(); ++y) {
        const std::uint8_t* row = bitmap.ScanLine(y);
        for (int x = 0; x < bitmap.Width(); ++x, ++at)
            if ((!alpha || (*alpha)[at] != 0) && known.Find(PixelColour(row + 3 * x)) < 0) ++count;
    }
    return count;
}

void TStiEditor::StorePage(TStiRecord page, int replace) {
    if (replace >= 0) {
        // A replaced page keeps its record of the per-page block.
        TStiRecord& old = Page(replace);
        page.RecordBytes = old.RecordBytes;
        old = std::move(page);
    } else {
        AppendPage(std::string(), std::move(page));
    }
}

void TStiEditor::SetPageRecord(int index, const TStiPageRecord& record) {
    if (index < 0 || index >= sti_.Pages().Count()) return;
    if (sti_.records_ == TStiRecords::kNone) {
        // The other pages' records are zeros already.
        sti_.records_ = TStiRecords::kKept;
        sti_.recordsProblem_.clear();
    }
    Page(index).RecordBytes = record.ToBytes();
}

// --- writing

TResult TStiEditor::Save(std::string target) {
    if (sti_.BaseOffset != 0) return rc::kInsideLibrary;
    if (sti_.IsTrueColor()) return rc::kTrueColor;
    if (TResult records = sti_.RecordsCheck(); !records.Ok()) return records;
    if (target.empty()) target = sti_.FileName;
    UpdateOffsets();
    // An STI is only ever written over a file that exists.
    if (!FileExists(target)) return rc::kTargetMissing;
    return Write(target);
}

TResult TStiEditor::Write(const std::string& target) {
    if (sti_.IsTrueColor()) return rc::kTrueColor;
    if (TResult records = sti_.RecordsCheck(); !records.Ok()) return records;
    UpdateOffsets();
    const std::uint64_t count = static_cast<std::uint64_t>(sti_.Pages().Count());
    std::uint64_t dataSize = 0;
    for (const TStiRecord& page : sti_.pages_) dataSize += page.DataLength;
    // Offsets and sizes are 32-bit fields; more data could not be addressed.
    if (dataSize > std::numeric_limits<std::uint32_t>::max()) return rc::kCannotWrite;
    const std::uint64_t dataStart = kStiPageTableOffset + kStiPageEntrySize * count;

    // The whole file is built in memory and replaces the old one in one step,
    // so a failed write leaves the old file as it was.
    const std::uint64_t recordsSize = sti_.HasPageRecords() ? sti::kRecordSize * count : 0;
    std::vector<std::uint8_t> file(static_cast<std::size_t>(dataStart + dataSize + recordsSize), 0);
    std::copy(sti_.Header.begin(), sti_.Header.end(), file.begin());
    std::copy(sti_.Palette.begin(), sti_.Palette.end(), file.begin() + kStiPaletteOffset);
    for (int i = 0; i < sti_.Pages().Count(); ++i) {
        const TStiRecord* page = &sti_.pages_[static_cast<std::size_t>(i)];
        std::uint8_t* e = file.data() + kStiPageTableOffset + kStiPageEntrySize * static_cast<std::size_t>(i);
        PutU32(e + sti::kEntryDataOffset, page->DataOffset);
        PutU32(e + sti::kEntryDataLength, page->DataLength);
        PutU16(e + sti::kEntryOffsetX, static_cast<std::uint16_t>(page->OffsetX));
        PutU16(e + sti::kEntryOffsetY, static_cast<std::uint16_t>(page->OffsetY));
        PutU16(e + sti::kEntryHeight, static_cast<std::uint16_t>(page->Height));
        PutU16(e + sti::kEntryWidth, static_cast<std::uint16_t>(page->Width));
        // Data holds at least DataLength bytes when the page came from a
        // complete file or from EncodePage; anything shorter is padded with 0.
        const std::size_t have = std::min<std::size_t>(page->DataLength, page->Data.size());
        std::copy_n(page->Data.begin(), have, file.begin() + static_cast<std::ptrdiff_t>(dataStart + page->DataOffset));
        if (recordsSize != 0)
            std::copy(page->RecordBytes.begin(), page->RecordBytes.end(),
                      file.begin() + static_cast<std::ptrdiff_t>(dataStart + dataSize + sti::kRecordSize * i));
    }
    return WriteFileAtomically(target, file) ? rc::kOk : rc::kCannotWrite;
}

TResult TStiEditor::Delete(const TNameList& names) {
    for (int i = 0; i < names.Count(); ++i) {
        const rc result = DeletePage(names[i]);
        if (result != rc::kOk) return result;
    }
    // The game reads no image without pages.
    if (names.Count() > 0 && sti_.Pages().Empty()) return rc::kNoPagesLeft;
    return Save(std::string());
}

TResult TStiEditor::Add(const TNameList& files, std::int32_t argc, const char* const* argv) {
    auto arg = [&](int i) -> std::string_view {
        return (argv != nullptr && i < argc && argv[i] != nullptr) ? std::string_view(argv[i]) : std::string_view();
    };
    std::int32_t offsetX = 0, offsetY = 0, red = -1, green = -1, blue = -1;
    if (argc > 4 && !TryStrToInt(arg(4), offsetX)) return rc::kBadNumber;
    if (argc > 5 && !TryStrToInt(arg(5), offsetY)) return rc::kBadNumber;
    if (argc > 8 && (!TryStrToInt(arg(6), red) || !TryStrToInt(arg(7), green) || !TryStrToInt(arg(8), blue)))
        return rc::kBadNumber;

    const std::string_view letters = argc > 1 ? arg(1) : std::string_view();
    TAddOptions options;
    options.byName = !letters.empty() && (letters[0] == 'm' || letters[0] == 'M');
    if (letters.size() >= 2 && letters[1] == 'a') sti_.NearestMatch = 1;
    options.haveOffset = argc > 5;
    options.offsetX = static_cast<std::int16_t>(offsetX);
    options.offsetY = static_cast<std::int16_t>(offsetY);
    options.red = red;
    options.green = green;
    options.blue = blue;
    return AddPictures(files, options);
}

TResult TStiEditor::AddPictures(const TNameList& files, const TAddOptions& options) {
    const TResult result = AddPictureFiles(files, options);
    return result.Ok() ? Save(std::string()) : result;
}

TResult TStiEditor::AddPictureFiles(const TNameList& files, const TAddOptions& options) {
    try {
        return AddEachPicture(files, options);
    } catch (const EPlatformError& e) {
        // A picture that cannot be read; the pages before it stay added.
        return ResultOfPlatformError(e);
    }
}

rc TStiEditor::AddEachPicture(const TNameList& files, const TAddOptions& options) {
    if (options.nearest) sti_.NearestMatch = 1;
    TBitmap bitmap;
    rc result = rc::kOk;
    Unmatched.clear();
    for (int i = 0; i < files.Count() && result == rc::kOk; ++i) {
        const std::string& path = files[i];
        const std::string name = options.byName ? ExtractFileName(path) : std::string();
        lastUnmatched_ = 0;
        // A PNG picture (known by its first bytes), a PCX or TGA picture (by
        // its name); any other file is read as a BMP.
        if (IsPngFile(path)) {
            result = AddPngPage(LoadPngFile(path), name.empty() ? name : ChangeFileExt(name, ".bmp"), options);
        } else if (IsPcxName(path)) {
            result = AddPcxPage(LoadPcxFile(path), name.empty() ? name : ChangeFileExt(name, ".bmp"), options);
        } else {
            // A file that cannot be read raises, for AddPictureFiles.
            if (IsTgaName(path))
                LoadTgaFile(path, bitmap);
            else
                LoadBmpFile(path, bitmap);
            if (bitmap.PixelFormat() != TPixelFormat::pf24bit) {
                result = rc::kNot24Bit;
                break;
            }
            result = AddPage(bitmap, name, sti_.NearestMatch, options.offsetX, options.offsetY, options.red,
                             options.green, options.blue);
        }
        if (result == rc::kOk && lastUnmatched_ != 0) Unmatched.push_back({path, lastUnmatched_});
    }
    return result;
}

rc TStiEditor::AddPcxPage(const TPcxImage& pcx, const std::string& name, const TAddOptions& options) {
    if (sti_.IsTrueColor()) return rc::kTrueColor;
    // Index for index when the PCX's colours are the image's own first
    // entries, as a palette PNG's are.
    const bool ownPalette = !sti_.Pages().Empty() || options.keepPalette;
    const std::size_t given = 3 * static_cast<std::size_t>(pcx.PaletteCount);
    if (ownPalette && !pcx.TrueColour && pcx.PaletteCount > 0 &&
        std::equal(pcx.Palette.begin(), pcx.Palette.begin() + static_cast<std::ptrdiff_t>(given), sti_.Palette.begin()))
        return AddIndexedPage(pcx.Indices, pcx.Width, pcx.Height, name, options.offsetX, options.offsetY);
    // Any other through the colour matching, as a 24-bit BMP goes.
    TBitmap bitmap;
    PcxToBitmap(pcx, bitmap);
    bitmap.SetPixelFormat(TPixelFormat::pf24bit);
    return AddPage(bitmap, name, sti_.NearestMatch, options.offsetX, options.offsetY, options.red, options.green,
                   options.blue);
}

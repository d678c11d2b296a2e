// Hostile files against every reader. Sound files (STI images of both kinds,
// libraries, BMP and PNG pictures, settings files) are damaged deterministically -
// bit flips, random bytes, extreme values in the header and table fields,
// cuts, insertions and extensions - and every damaged file goes through all
// that the viewer and the command line do with it. A reader may refuse a
// file; it may not crash, read or write outside a buffer, allocate more than
// the file justifies, or hand back a bitmap of another size than it says.
// A table of named edges pins the result each of them must give.
//
// Every mutation case is numbered; a failure names the seed file and the
// case, and the same seed and number rebuild the same bytes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "cli/Commands.h"
#include "core/sti_support.h"
#include "formats/Slf.h"
#include "formats/Sti.h"
#include "formats/StiDecoder.h"
#include "formats/StiEditor.h"
#include "formats/StiExporter.h"
#include "platform/Bitmap.h"
#include "platform/Bmp.h"
#include "platform/IniFile.h"
#include "platform/Text.h"
#include "platform/PlatformError.h"
#include "platform/Png.h"
#include "support/BmpFile.h"
#include "support/Fixtures.h"
#include "support/PngFile.h"

namespace {

using fx::Bytes;

// "The operation raised EPlatformError", in outcome fields that otherwise
// hold result codes.
constexpr rc kRaised = ResultFromStatus(-1000);

// Work limits of the checks, so that the whole file runs in seconds: a page
// is rendered at its own size up to this many pixels (larger ones only into
// a small bitmap), its pixels are inspected one by one up to the second, and
// the sheet is drawn when its height cannot make it larger than the third.
constexpr std::int64_t kFullRenderPixels = 1 << 20;
constexpr std::int64_t kInspectedPixels = 1 << 14;
constexpr std::int64_t kSheetPixels = 1 << 22;
constexpr int kRenderedPages = 256;
constexpr int kExportedPages = 2;
constexpr std::uint32_t kMarker = 0x5A1234;  // colour value no default palette entry has

// --- reading the test's own copy of the bytes ---------------------------------------

std::uint32_t Get32(const Bytes& b, std::uint64_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | (at + i < b.size() ? b[at + i] : 0);
    return v;
}
std::uint16_t Get16(const Bytes& b, std::uint64_t at) {
    const std::uint16_t lo = at < b.size() ? b[at] : 0;
    const std::uint16_t hi = at + 1 < b.size() ? b[at + 1] : 0;
    return static_cast<std::uint16_t>(lo | hi << 8);
}
std::int16_t GetS16(const Bytes& b, std::uint64_t at) { return static_cast<std::int16_t>(Get16(b, at)); }
// The file's bytes [from, from + length) as far as it holds them.
Bytes Slice(const Bytes& b, std::uint64_t from, std::uint64_t length) {
    if (from >= b.size()) return {};
    const std::uint64_t end = std::min<std::uint64_t>(b.size(), from + length);
    return Bytes(b.begin() + static_cast<std::ptrdiff_t>(from), b.begin() + static_cast<std::ptrdiff_t>(end));
}

std::int64_t NotNegative(std::int64_t v) { return v < 0 ? 0 : v; }

int CountLines(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

// Writes a new file in place of the old one. Truncating a file and writing
// it again makes some file systems flush it to the disk at once, which would
// cost the thousands of cases here far more than their own work.
void WriteNew(const std::string& path, const Bytes& bytes) {
    std::error_code ec;
    std::filesystem::remove(path, ec);
    fx::WriteFile(path, bytes);
}

// A bitmap of the given size filled with kMarker.
TBitmap Marked(int width, int height) {
    TBitmap b;
    b.SetSize(width, height);
    b.SetBrushColor(kMarker);
    b.FillRect(0, 0, width, height);
    return b;
}

// --- the mutator ---------------------------------------------------------------

// Damages bytes the same way for the same seed on every platform: the
// generator is std::mt19937, whose output the standard fixes, and every
// choice is taken from it by plain remainders.
class TMutator {
public:
    explicit TMutator(std::uint32_t seed) : rng_(seed) {}

    // One to four damages; `fields` are positions of header and table fields
    // that most damages aim at, the rest hit anywhere.
    Bytes Mutate(Bytes b, const std::vector<std::size_t>& fields) {
        const int steps = 1 + static_cast<int>(Below(4));
        for (int s = 0; s < steps; ++s) {
            switch (Below(10)) {
                case 0:
                    if (!b.empty()) b[Below(b.size())] ^= static_cast<std::uint8_t>(1u << Below(8));
                    break;
                case 1:
                    if (!b.empty()) b[Below(b.size())] = static_cast<std::uint8_t>(rng_());
                    break;
                case 2:
                case 3:
                    Store(b, Position(b, fields), Extreme16(), 2);
                    break;
                case 4:
                case 5:
                    Store(b, Position(b, fields), Extreme32(b.size()), 4);
                    break;
                case 6:  // cut
                    b.resize(Below(b.size() + 1));
                    break;
                case 7: {  // random bytes appended
                    const std::size_t n = 1 + Below(300);
                    for (std::size_t i = 0; i < n; ++i) b.push_back(static_cast<std::uint8_t>(rng_()));
                    break;
                }
                case 8: {  // random bytes inserted: everything behind moves
                    const std::size_t at = Below(b.size() + 1);
                    Bytes extra(1 + Below(40));
                    for (auto& v : extra) v = static_cast<std::uint8_t>(rng_());
                    b.insert(b.begin() + static_cast<std::ptrdiff_t>(at), extra.begin(), extra.end());
                    break;
                }
                case 9: {  // a stretch of the file copied over another place
                    if (b.size() < 2) break;
                    const std::size_t from = Below(b.size());
                    const std::size_t to = Below(b.size());
                    const std::size_t n = std::min({1 + Below(64), b.size() - from, b.size() - to});
                    std::memmove(b.data() + to, b.data() + from, n);
                    break;
                }
            }
        }
        return b;
    }

private:
    std::size_t Below(std::size_t n) { return n == 0 ? 0 : static_cast<std::size_t>(rng_() % n); }
    std::size_t Position(const Bytes& b, const std::vector<std::size_t>& fields) {
        if (!fields.empty() && Below(4) != 0) return fields[Below(fields.size())];
        return Below(b.size());
    }
    std::uint32_t Extreme16() {
        static const std::uint32_t kValues[] = {0, 1, 0xFFFF, 0x7FFF, 0x8000, 0x7FFE, 0x0100, 0x00FF, 2};
        return Below(5) == 0 ? static_cast<std::uint16_t>(rng_()) : kValues[Below(std::size(kValues))];
    }
    std::uint32_t Extreme32(std::size_t size) {
        const std::uint32_t kValues[] = {0,
                                         1,
                                         0xFFFFFFFF,
                                         0x7FFFFFFF,
                                         0x80000000,
                                         0xFFFFFFF0,
                                         0x00010000,
                                         static_cast<std::uint32_t>(size),
                                         static_cast<std::uint32_t>(size / 2)};
        return Below(5) == 0 ? static_cast<std::uint32_t>(rng_()) : kValues[Below(std::size(kValues))];
    }
    static void Store(Bytes& b, std::size_t at, std::uint32_t v, int width) {
        for (int i = 0; i < width && at + i < b.size(); ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    }

    std::mt19937 rng_;
};

// Positions of the fields of an STI that starts at `base`: the header's, and
// those of the first page-table entries.
std::vector<std::size_t> StiFields(const Bytes& b, std::size_t base) {
    std::vector<std::size_t> f;
    for (std::size_t at : {4, 8, 16, 20, 22, 28}) f.push_back(base + at);
    if (base + 16 < b.size() && b[base + 16] == kStiTrueColorFlag) return f;
    const int count = std::clamp<int>(GetS16(b, base + 28), 0, 64);
    for (int i = 0; i < count; ++i)
        for (std::size_t at : {0, 4, 8, 10, 12, 14}) f.push_back(base + 832 + 16 * static_cast<std::size_t>(i) + at);
    return f;
}

// --- the STI pipeline ----------------------------------------------------------

struct TStiOutcome {
    rc open = kRaised;
    int pages = 0;
};

// The colours of the palette, sorted, for "this pixel came from the palette".
std::vector<std::uint32_t> PaletteColours(const TSti& sti) {
    std::vector<std::uint32_t> c;
    for (int i = 0; i < 256; ++i)
        c.push_back(std::uint32_t(sti.Palette[3 * i]) | std::uint32_t(sti.Palette[3 * i + 1]) << 8 |
                    std::uint32_t(sti.Palette[3 * i + 2]) << 16);
    std::sort(c.begin(), c.end());
    return c;
}
bool InPalette(const std::vector<std::uint32_t>& colours, std::uint32_t c) {
    return std::binary_search(colours.begin(), colours.end(), c);
}

// Rendering page i of an indexed image: at its own size into `screen`, the
// one bitmap that serves page after page as in the window, and into a small
// bitmap at positions that cut it, where nothing outside its rectangle may
// change.
void CheckIndexedRender(TSti& sti, int i, const std::vector<std::uint32_t>& colours, TBitmap& screen) {
    const TStiRecord& page = *sti.Page(i);
    const std::int64_t w = NotNegative(int(page.Width)), h = NotNegative(int(page.Height));
    if (w * h > TBitmap::kMaxPixels) {
        TBitmap big;
        try {
            TStiDecoder(sti).RenderPage(i, big, 0, 0);
            ADD_FAILURE() << "page " << i << " of " << w << " x " << h << " rendered";
        } catch (const EPlatformError& e) {
            EXPECT_STREQ(e.what(), "Out of system resources");
        }
    } else if (w * h <= kFullRenderPixels) {
        TBitmap& bitmap = screen;
        ASSERT_EQ(TStiDecoder(sti).RenderPage(i, bitmap, 0, 0), rc::kOk) << "page " << i;
        ASSERT_EQ(bitmap.Width(), w) << "page " << i;
        ASSERT_EQ(bitmap.Height(), h) << "page " << i;
        EXPECT_EQ(bitmap.PixelFormat(), TPixelFormat::pf24bit);
        if (w * h <= kInspectedPixels)
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const std::uint32_t c = bitmap.Pixel(x, y);
                    // Pixels the data do not reach keep what the bitmap had
                    // there: black, or what an earlier page drew.
                    ASSERT_TRUE(c == 0 || InPalette(colours, c)) << "page " << i << " pixel " << x << "," << y;
                }
    }
    constexpr int kSmallW = 17, kSmallH = 11;
    for (const auto& [x, y] : {std::pair{3, 2}, std::pair{-5, -3}, std::pair{1, 0}, std::pair{0, 9}}) {
        TBitmap small = Marked(kSmallW, kSmallH);
        ASSERT_EQ(TStiDecoder(sti).RenderPage(i, small, x, y), rc::kOk) << "page " << i;
        ASSERT_EQ(small.Width(), kSmallW);
        ASSERT_EQ(small.Height(), kSmallH);
        for (int py = 0; py < kSmallH; ++py)
            for (int px = 0; px < kSmallW; ++px) {
                const std::uint32_t c = small.Pixel(px, py);
                const bool inside = px >= x && px < x + w && py >= y && py < y + h;
                if (inside)
                    ASSERT_TRUE(c == kMarker || InPalette(colours, c)) << "page " << i << " at " << x << "," << y;
                else
                    ASSERT_EQ(c, kMarker) << "page " << i << " at " << x << "," << y << " wrote " << px << "," << py;
            }
    }
}

// Rendering the 16-bit picture, through every way in.
void CheckTrueColourRender(TSti& sti) {
    const std::int64_t w = NotNegative(sti.PictureWidth()), h = NotNegative(sti.PictureHeight());
    if (w * h > TBitmap::kMaxPixels) {
        TBitmap big;
        EXPECT_THROW(TStiDecoder(sti).RenderPage(0, big, 0, 0), EPlatformError);
        EXPECT_THROW(TStiDecoder(sti).RenderSheet(big), EPlatformError);
        return;
    }
    if (w * h > kFullRenderPixels) return;
    TBitmap bitmap = Marked(3, 3);
    // The index and position mean nothing for the one picture.
    ASSERT_EQ(TStiDecoder(sti).RenderPage(5, bitmap, 7, 7), rc::kOk);
    ASSERT_EQ(bitmap.Width(), w);
    ASSERT_EQ(bitmap.Height(), h);
    EXPECT_EQ(bitmap.PixelFormat(), TPixelFormat::pf24bit);
    const std::int64_t held = static_cast<std::int64_t>(sti.Page(0)->Data.size() / 2);
    if (w * h <= kInspectedPixels)
        for (std::int64_t k = 0; k < w * h; ++k) {
            const std::uint32_t c = bitmap.Pixel(static_cast<int>(k % w), static_cast<int>(k / w));
            if (k >= held)
                ASSERT_EQ(c, 0u) << "pixel " << k << " beyond the data";  // the file ended: black
            else
                ASSERT_EQ(c & 0x070707u, 0u) << "pixel " << k;  // five bits a channel, times 8
        }
    TBitmap sheet;
    ASSERT_EQ(TStiDecoder(sti).RenderSheet(sheet), rc::kOk);
    EXPECT_TRUE(sheet == bitmap);
}

// Opens the STI at `base` of the file at `path` (holding `file`) and runs
// everything on it: the checks of what Open read, every page rendered, the
// sheet, the listing, and writing back (to `savePath` when not empty). With
// `exportPages`, the current folder is a scratch folder and the first pages
// are exported into it.
TStiOutcome RunSti(const Bytes& file, const std::string& path, std::int32_t base, const std::string& savePath,
                   bool exportPages) {
    TStiOutcome out;
    TSti sti;
    TResult opened;
    try {
        opened = sti.Open(path, base);
        out.open = opened;
    } catch (const EPlatformError& e) {
        // Only pages sharing data far beyond the file are refused this way.
        EXPECT_STREQ(e.what(), "Out of system resources");
        EXPECT_EQ(sti.Pages().Count(), 0);
        return out;
    }
    out.pages = sti.Pages().Count();
    const std::uint64_t size = file.size();
    const std::uint64_t b = base < 0 ? size : static_cast<std::uint64_t>(base);
    const bool isSti = b + kStiHeaderSize <= size && std::memcmp(file.data() + b, "STCI", 4) == 0;
    if (isSti && out.open == rc::kNotSti) {
        // A page claiming far more pixels than its data can describe: the
        // image is refused, saying which claim.
        EXPECT_NE(opened.detail.find("pixels"), std::string::npos) << opened.detail;
        EXPECT_EQ(sti.Pages().Count(), 0);
        return out;
    }
    EXPECT_EQ(out.open, isSti ? rc::kOk : rc::kNotSti);
    // The listing never fails: heading, rule, a row per page, rule.
    const std::string list = TStiExporter(sti).ListText();
    EXPECT_EQ(CountLines(list), sti.Pages().Count() + 3);
    if (out.open != rc::kOk || !isSti) {
        EXPECT_EQ(sti.Pages().Count(), 0);
        return out;
    }
    EXPECT_TRUE(std::equal(sti.Header.begin(), sti.Header.end(), file.begin() + static_cast<std::ptrdiff_t>(b)));

    if (sti.IsTrueColor()) {
        EXPECT_EQ(sti.Pages().Count(), 1);
        if (sti.Pages().Count() != 1) return out;
        // The record's fields stay 0; Data holds the picture.
        const TStiRecord& r = *sti.Page(0);
        EXPECT_EQ(r.DataOffset, 0u);
        EXPECT_EQ(r.DataLength, 0u);
        EXPECT_EQ(r.Width, 0);
        EXPECT_EQ(r.Height, 0);
        EXPECT_EQ(r.OffsetX, 0);
        EXPECT_EQ(r.OffsetY, 0);
        // The picture's words as far as the file holds them, never more.
        const std::uint64_t words = NotNegative(sti.PictureWidth()) * NotNegative(sti.PictureHeight());
        EXPECT_EQ(r.Data, Slice(file, b + kStiHeaderSize, 2 * words));
        CheckTrueColourRender(sti);
        EXPECT_EQ(TStiEditor(sti).Save(savePath.empty() ? path : savePath),
                  base != 0 ? rc::kInsideLibrary : rc::kTrueColor);
        return out;
    }

    // The palette as far as the file holds it, the rest 0.
    Bytes palette = Slice(file, b + kStiPaletteOffset, kStiPaletteSize);
    palette.resize(kStiPaletteSize, 0);
    EXPECT_TRUE(std::equal(palette.begin(), palette.end(), sti.Palette.begin()));
    // Every entry the file holds whole is a page; its data are what the data
    // area holds at its offset, cut where the file ends.
    const int count = sti.PageCount();
    const std::uint64_t tableStart = b + kStiPageTableOffset;
    const std::uint64_t tableHeld = tableStart < size ? size - tableStart : 0;
    const int pages = count <= 0 ? 0 : static_cast<int>(std::min<std::uint64_t>(count, tableHeld / kStiPageEntrySize));
    EXPECT_EQ(sti.Pages().Count(), pages);
    if (sti.Pages().Count() != pages) return out;
    const std::uint64_t dataStart = tableStart + kStiPageEntrySize * static_cast<std::uint64_t>(std::max(count, 0));
    const std::uint64_t dataHeld = dataStart < size ? size - dataStart : 0;
    std::uint64_t copies = 0;
    for (int i = 0; i < pages; ++i) {
        const TStiRecord& r = *sti.Page(i);
        const std::uint64_t e = tableStart + kStiPageEntrySize * static_cast<std::uint64_t>(i);
        const std::uint32_t offset = Get32(file, e), length = Get32(file, e + 4);
        EXPECT_EQ(r.DataOffset, offset) << "page " << i;
        EXPECT_EQ(r.OffsetX, GetS16(file, e + 8)) << "page " << i;
        EXPECT_EQ(r.OffsetY, GetS16(file, e + 10)) << "page " << i;
        EXPECT_EQ(r.Height, Get16(file, e + 12)) << "page " << i;
        EXPECT_EQ(r.Width, Get16(file, e + 14)) << "page " << i;
        const std::uint64_t held = offset >= dataHeld ? 0 : std::min<std::uint64_t>(length, dataHeld - offset);
        EXPECT_EQ(r.DataLength, held) << "page " << i;
        EXPECT_EQ(r.Data.size(), held) << "page " << i;
        if (r.Data.size() != held) return out;
        EXPECT_TRUE(held == 0 || std::equal(r.Data.begin(), r.Data.end(),
                                            file.begin() + static_cast<std::ptrdiff_t>(dataStart + offset)))
            << "page " << i;
        copies += r.Data.size();
    }
    EXPECT_LE(copies, dataHeld + kStiMaxSharedPageData);

    const std::vector<std::uint32_t> colours = PaletteColours(sti);
    TBitmap screen;
    for (int i = 0; i < std::min(pages, kRenderedPages) && !::testing::Test::HasFatalFailure(); ++i)
        CheckIndexedRender(sti, i, colours, screen);
    // Export writes what RenderPage draws, as a 24-bit BMP of the page's size.
    for (int i = 0; exportPages && i < std::min(pages, kExportedPages); ++i) {
        const std::int64_t w = NotNegative(int(sti.Page(i)->Width)), h = NotNegative(int(sti.Page(i)->Height));
        if (w * h > kInspectedPixels) continue;
        std::error_code ec;
        std::filesystem::remove(sti.Pages()[i], ec);  // see WriteNew
        EXPECT_EQ(TStiExporter(sti).Extract(TNameList{sti.Pages()[i]}), rc::kOk) << "page " << i;
        TBitmap drawn, saved;
        TStiDecoder(sti).RenderPage(i, drawn, 0, 0);
        EXPECT_NO_THROW(LoadBmpFile(sti.Pages()[i], saved));
        EXPECT_TRUE(saved == drawn) << "page " << i;
    }
    {
        TBitmap keep = Marked(2, 2);
        EXPECT_EQ(TStiDecoder(sti).RenderPage(-1, keep, 0, 0), rc::kBadPageIndex);
        EXPECT_EQ(TStiDecoder(sti).RenderPage(pages, keep, 0, 0), rc::kBadPageIndex);
        EXPECT_EQ(keep.Width(), 2);
        EXPECT_EQ(keep.Pixel(1, 1), kMarker);
    }

    // The sheet: 643 wide, at least the tallest page plus its two lines, at
    // most a band of its own for every page.
    std::int64_t tallest = 0, upper = 1;
    for (int i = 0; i < pages; ++i) {
        tallest = std::max<std::int64_t>(tallest, NotNegative(int(sti.Page(i)->Height)));
        upper += NotNegative(int(sti.Page(i)->Height)) + 1;
    }
    if (upper * kSheetWidth <= kSheetPixels) {
        TBitmap sheet;
        EXPECT_EQ(TStiDecoder(sti).RenderSheet(sheet), rc::kOk);
        EXPECT_EQ(sheet.Width(), kSheetWidth);
        EXPECT_GE(sheet.Height(), pages == 0 ? 1 : tallest + 2);
        EXPECT_LE(sheet.Height(), upper);
    }

    // Writing back: refused inside a library; a standalone image is written
    // whole and reads back as the pages Open gave.
    if (base != 0) {
        EXPECT_EQ(TStiEditor(sti).Save(std::string()), rc::kInsideLibrary);
        EXPECT_EQ(fx::ReadFile(path), file);
    } else if (!savePath.empty()) {
        std::vector<TStiRecord> before;
        for (int i = 0; i < pages; ++i) before.push_back(*sti.Page(i));
        WriteNew(savePath, {});  // an image is only written over an existing file
        EXPECT_EQ(TStiEditor(sti).Save(savePath), rc::kOk);
        TSti again;
        EXPECT_EQ(again.Open(savePath, 0), rc::kOk);
        EXPECT_EQ(again.Palette, sti.Palette);
        EXPECT_EQ(again.Pages().Count(), pages);
        for (int i = 0; i < std::min(pages, again.Pages().Count()); ++i) {
            const TStiRecord& r = *again.Page(i);
            EXPECT_EQ(r.Width, before[i].Width) << "page " << i;
            EXPECT_EQ(r.Height, before[i].Height) << "page " << i;
            EXPECT_EQ(r.OffsetX, before[i].OffsetX) << "page " << i;
            EXPECT_EQ(r.OffsetY, before[i].OffsetY) << "page " << i;
            EXPECT_EQ(r.Data, before[i].Data) << "page " << i;
        }
    }
    return out;
}

// --- the library pipeline ------------------------------------------------------

struct TSlfOutcome {
    rc open = kRaised;
    int entries = 0;
    rc extract = kRaised;
    std::vector<Bytes> extracted;  // the files Extract wrote, entry by entry
    rc stiOpen = kRaised;          // the viewer's Open of the first entry
};

constexpr int kExtractedEntries = 32;
constexpr int kOpenedEntries = 3;

// Opens the library, checks the index it read, lists it, extracts its
// entries into `outDir` and opens the first entries as STI images the way
// the viewer does.
TSlfOutcome RunSlf(const Bytes& file, const std::string& path, const std::string& outDir) {
    TSlfOutcome out;
    TSlf slf;
    out.open = slf.Open(path, 0);
    EXPECT_EQ(out.open, rc::kOk);
    const std::uint64_t size = file.size();
    Bytes header = Slice(file, 0, kSlfHeaderSize);
    header.resize(kSlfHeaderSize, 0);
    EXPECT_TRUE(std::equal(header.begin(), header.end(), slf.LibraryHeader.begin()));
    const std::int32_t count = static_cast<std::int32_t>(Get32(header, 512));
    // An index that fits in the file is read whole; a larger one gives the
    // entries wholly after the header.
    const std::uint64_t claimed = count <= 0 ? 0 : static_cast<std::uint64_t>(count);
    const int entries =
        claimed * kSlfEntrySize <= size ? static_cast<int>(claimed)
        : size <= kSlfHeaderSize
            ? 0
            : static_cast<int>(std::min<std::uint64_t>(claimed, (size - kSlfHeaderSize) / kSlfEntrySize));
    out.entries = slf.Entries.Count();
    EXPECT_EQ(out.entries, entries);
    if (out.entries != entries) return out;
    for (int i = 0; i < entries; ++i) {
        const Bytes raw = Slice(file, size - static_cast<std::uint64_t>(entries - i) * kSlfEntrySize, kSlfEntrySize);
        const auto kept = slf.Entry(i)->Raw();
        EXPECT_TRUE(std::equal(raw.begin(), raw.end(), kept.begin(), kept.end())) << "entry " << i;
        EXPECT_EQ(slf.Entries[i], slf.LibraryPath() + slf.Entry(i)->EntryName()) << "entry " << i;
    }
    // The listing: heading, rule, every entry in order (names may hold any
    // byte, line breaks too, which are escaped), rule.
    const std::string list = slf.ListText();
    const std::string rule = std::string(79, '-') + "\n";
    EXPECT_EQ(list.rfind("Name", 0), 0u);
    EXPECT_TRUE(list.size() >= rule.size() && list.compare(list.size() - rule.size(), rule.size(), rule) == 0);
    std::size_t at = 0;
    for (int i = 0; i < entries; ++i) {
        const std::string shown = EscapeControls(slf.Entries[i]);
        at = list.find(shown, at);
        EXPECT_NE(at, std::string::npos) << "entry " << i << " not listed";
        if (at == std::string::npos) return out;
        at += shown.size();
    }

    // Each entry's data as far as the file reaches, nothing else.
    TNameList names;
    const int extracted = std::min(entries, kExtractedEntries);
    for (int i = 0; i < extracted; ++i) {
        names.Add(outDir + "/e" + std::to_string(i));
        std::error_code ec;
        std::filesystem::remove(names[i], ec);  // see WriteNew
    }
    out.extract = slf.Extract(names);
    EXPECT_EQ(out.extract, rc::kOk);
    for (int i = 0; i < extracted; ++i) {
        out.extracted.push_back(fx::ReadFile(names[i]));
        EXPECT_EQ(out.extracted.back(), Slice(file, slf.Entry(i)->EntryOffset(), slf.Entry(i)->EntryLength()))
            << "entry " << i;
    }

    for (int i = 0; i < std::min(entries, kOpenedEntries) && !::testing::Test::HasFatalFailure(); ++i) {
        const rc r =
            RunSti(file, path, static_cast<std::int32_t>(slf.Entry(i)->EntryOffset()), std::string(), false).open;
        if (i == 0) out.stiOpen = r;
    }
    return out;
}

// velmora-cli's extract of the library into root/x/y: whatever the names say,
// nothing appears outside that folder and the library stays as it was; a
// failure or a short entry is reported.
void RunCliExtract(const Bytes& file, const std::string& root) {
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
    std::filesystem::create_directories(root);
    const std::string library = root + "/lib.slf";
    fx::WriteFile(library, file);
    testing::internal::CaptureStderr();
    const TResult result = ExtractSlf(library, root + "/x/y");
    const rc r = result.code;
    const std::string complaints = testing::internal::GetCapturedStderr() + result.detail;
    EXPECT_TRUE(r == rc::kOk || r == rc::kCannotReadInput || r == rc::kCannotCreateOutput || r == rc::kNotLibrary ||
                r == rc::kNegativeEntryCount)
        << ExitStatus(r);
    if (r != rc::kOk) {
        EXPECT_FALSE(complaints.empty()) << ExitStatus(r);
    }
    for (auto it = std::filesystem::recursive_directory_iterator(root);
         it != std::filesystem::recursive_directory_iterator(); ++it) {
        const std::string rel = it->path().string().substr(root.size() + 1);
        EXPECT_TRUE(rel == "lib.slf" || rel == "x" || rel == "x/y" || rel.rfind("x/y/", 0) == 0) << "wrote " << rel;
    }
    EXPECT_EQ(fx::ReadFile(library), file);
}

// --- the BMP pipeline ----------------------------------------------------------

struct TBmpOutcome {
    bool decoded = false;
    std::string error;  // the platform's message when not decoded
    int width = -1;
    int height = -1;
};

TPixelFormat FormatOfDepth(std::uint16_t bits, bool fiveFiveFive) {
    switch (bits) {
        case 1:
            return TPixelFormat::pf1bit;
        case 4:
            return TPixelFormat::pf4bit;
        case 8:
            return TPixelFormat::pf8bit;
        case 16:
            return fiveFiveFive ? TPixelFormat::pf15bit : TPixelFormat::pf16bit;
        case 32:
            return TPixelFormat::pf32bit;
        default:
            return TPixelFormat::pf24bit;
    }
}

// Decodes the bytes (also as the file at `path`): either the platform's
// error, with the caller's bitmap untouched, or a bitmap of the size the
// header gives that the file's size can justify.
TBmpOutcome RunBmp(const Bytes& bytes, const std::string& path) {
    TBmpOutcome out;
    TBitmap bitmap = Marked(2, 1);
    try {
        DecodeBmp(bytes, bitmap);
        out.decoded = true;
    } catch (const EPlatformError& e) {
        out.error = e.what();
    }
    if (!out.decoded) {
        EXPECT_TRUE(out.error == "Bitmap image is not valid" || out.error == "Out of system resources") << out.error;
        EXPECT_EQ(bitmap.Width(), 2);
        EXPECT_EQ(bitmap.Pixel(1, 0), kMarker);
        return out;
    }
    out.width = bitmap.Width();
    out.height = bitmap.Height();
    TBmpInfo info;
    try {
        info = ReadBmpInfo(bytes);
    } catch (const EPlatformError& e) {
        ADD_FAILURE() << "decoded, but the header reads as " << e.what();
        return out;
    }
    EXPECT_EQ(out.width, info.width);
    EXPECT_EQ(out.height, info.height);
    const std::uint64_t pixels = std::uint64_t(NotNegative(out.width)) * std::uint64_t(NotNegative(out.height));
    if (info.compression == 1 || info.compression == 2) {
        // Runs of at most 255 pixels per two bytes, and a small picture's worth.
        EXPECT_LE(pixels, std::max<std::uint64_t>(65536, 256 * bytes.size()));
    } else {
        const std::uint64_t stride = (std::uint64_t(NotNegative(out.width)) * info.bitCount + 31) / 32 * 4;
        EXPECT_LE(stride * std::uint64_t(NotNegative(out.height)), bytes.size());
    }
    if (info.bitCount != 16)
        EXPECT_EQ(bitmap.PixelFormat(), FormatOfDepth(info.bitCount, false));
    else
        EXPECT_TRUE(bitmap.PixelFormat() == TPixelFormat::pf15bit || bitmap.PixelFormat() == TPixelFormat::pf16bit);

    WriteNew(path, bytes);
    TBitmap loaded;
    EXPECT_NO_THROW(LoadBmpFile(path, loaded));
    EXPECT_TRUE(loaded == bitmap);
    return out;
}

// --- the PNG pipeline ----------------------------------------------------------

// Most damage to a PNG breaks a chunk's CRC and is refused at once; every
// other case has its CRCs made right again so that the damage reaches the
// header checks, the zlib data and the rows.
Bytes WithFixedCrcs(Bytes b) {
    std::size_t at = 8;
    while (at + 12 <= b.size()) {
        const std::uint32_t length = fx::GetBe32(b.data() + at);
        if (length > b.size() - at - 12) break;
        const std::uint32_t crc = static_cast<std::uint32_t>(crc32(0, b.data() + at + 4, 4 + length));
        for (int i = 0; i < 4; ++i) b[at + 8 + length + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
        at += 12 + length;
    }
    return b;
}

// Decodes the bytes (also as the file at `path`) and adds the picture to an
// image: either the platform's error naming the file, or a picture whose
// sizes agree with themselves and with what the file can hold, which adds
// as a page or is refused with a result code.
void RunPng(const Bytes& bytes, const std::string& path, const std::string& imagePath) {
    TPngImage png;
    try {
        png = DecodePng(bytes, path);
    } catch (const EInvalidImage& e) {
        EXPECT_EQ(std::string(e.what()).rfind("Cannot read PNG file " + path + ": ", 0), 0u) << e.what();
        return;
    } catch (const EOutOfResources&) {
        return;
    }
    const std::uint64_t pixels = std::uint64_t(png.Width) * std::uint64_t(png.Height);
    EXPECT_GT(png.Width, 0);
    EXPECT_GT(png.Height, 0);
    EXPECT_LE(pixels, 1032 * bytes.size() + 4096);
    if (png.Indexed) {
        EXPECT_EQ(png.Indices.size(), pixels);
        EXPECT_LE(png.Palette.size(), 768u);
        EXPECT_EQ(png.Palette.size() % 3, 0u);
        EXPECT_LE(png.PaletteAlpha.size() * 3, png.Palette.size());
    } else {
        EXPECT_EQ(png.Bitmap.Width(), png.Width);
        EXPECT_EQ(png.Bitmap.Height(), png.Height);
        EXPECT_EQ(png.Alpha.size(), pixels);
    }
    TBitmap bitmap;
    Bytes alpha;
    PngToBitmap(png, bitmap, alpha);
    EXPECT_EQ(bitmap.Width(), png.Width);
    EXPECT_EQ(alpha.size(), pixels);

    WriteNew(path, bytes);
    TPngImage loaded;
    EXPECT_NO_THROW(loaded = LoadPngFile(path));
    EXPECT_EQ(loaded.Indices, png.Indices);
    EXPECT_TRUE(loaded.Bitmap == png.Bitmap);

    TSti sti;
    ASSERT_EQ(sti.Open(imagePath, 0), rc::kOk);
    const rc added = TStiEditor(sti).AddPngPage(png, std::string(), {});
    if (added != rc::kOk) {
        EXPECT_TRUE(added == rc::kPictureTooLarge || added == rc::kOffsetOutOfRange) << added;
        return;
    }
    std::vector<std::uint8_t> indices;
    ASSERT_EQ(TStiDecoder(sti).PageIndices(sti.Pages().Count() - 1, indices), rc::kOk);
    EXPECT_EQ(indices.size(), pixels);
}

// --- the settings file pipeline ------------------------------------------------

// Reads from a damaged settings file, writes two keys and reads them back; a
// key of another section reads the same before and after.
void RunIni(const Bytes& bytes, const std::string& path, int n) {
    WriteNew(path, bytes);
    TIniFile ini(path);
    const std::string folder = ini.ReadString("Main", "Folder", "fallback");
    EXPECT_LE(folder.size(), 2047u);
    (void)ini.ReadInteger("Main", "WorkspaceColor", 0);
    (void)ini.ReadBool("Main", "Transparent", true);
    const std::string other = ini.ReadString("Other", "Key", "none");

    const std::string value = "value " + std::to_string(n);
    ini.WriteString("Main", "Folder", value);
    ini.WriteInteger("Main", "WorkspaceColor", n - 50);
    EXPECT_EQ(ini.ReadString("Main", "Folder", ""), value);
    EXPECT_EQ(ini.ReadInteger("Main", "WorkspaceColor", 12345), n - 50);
    EXPECT_EQ(ini.ReadString("Other", "Key", "none"), other);
}

// --- the seeds -----------------------------------------------------------------

Bytes ReadSample(const std::string& name) {
    const Bytes b = fx::ReadFile(std::string(VELMORA_SOURCE_DIR) + "/samples/" + name);
    EXPECT_FALSE(b.empty()) << name;
    return b;
}

// Pages of every kind of run: literal, transparent runs longer than one byte
// can count, negative display offsets, a single pixel.
Bytes IndexedSeed() {
    return stitest::Build({stitest::PatternPage(7, 5, -3, 4), fx::SolidPage(3, 2, 5), stitest::FilledPage(130, 2, 0),
                           stitest::PatternPage(1, 1), stitest::PatternPage(12, 3, 100, -200)});
}

Bytes TrueColourSeed() {
    std::vector<std::uint16_t> words;
    for (int i = 0; i < 6 * 4; ++i) words.push_back(static_cast<std::uint16_t>(i * 2731));
    return fx::TrueColorSti(6, 4, words);
}

Bytes LibrarySeed() {
    const std::string text = "hello, library";
    return fx::Slf("tiles\\", {{"a.sti", stitest::Build({stitest::PatternPage(5, 3), fx::SolidPage(2, 2, 9)})},
                               {"readme.txt", Bytes(text.begin(), text.end())},
                               {"b.sti", TrueColourSeed()},
                               {"sub\\deep\\c.txt", Bytes(text.begin(), text.begin() + 5)}});
}

// The fields of the library: the count, every index entry's offset and
// length, and the header fields of the images it holds.
std::vector<std::size_t> LibraryFields(const Bytes& b) {
    std::vector<std::size_t> f = {512, 256, 260};  // and the library path's first bytes
    const std::int32_t count = static_cast<std::int32_t>(Get32(b, 512));
    for (std::int32_t i = 0; i < count; ++i) {
        const std::size_t e = b.size() - static_cast<std::size_t>(count - i) * kSlfEntrySize;
        for (std::size_t at = 0; at < 12; at += 3) f.push_back(e + at);  // its name
        f.push_back(e + 256);
        f.push_back(e + 260);
        const std::vector<std::size_t> sti = StiFields(b, Get32(b, e + 256));
        f.insert(f.end(), sti.begin(), sti.end());
    }
    return f;
}

// A BMP: the info header of `headerSize` bytes (12 is the OS/2 core header),
// the bit-field masks (after a 40-byte header, inside larger ones), the
// palette and the pixels.
Bytes MakeBmp(std::int32_t width, std::int32_t height, std::uint16_t bits, std::uint32_t compression,
              std::uint32_t paletteEntries, const Bytes& pixels, const std::vector<std::uint32_t>& masks = {},
              std::uint32_t headerSize = 40) {
    fx::BmpFile f;
    f.headerSize = headerSize;
    f.width = width;
    f.height = height;
    f.bits = bits;
    f.compression = compression;
    f.coloursUsed = paletteEntries;
    for (std::uint32_t i = 0; i < paletteEntries; ++i)
        f.palette.push_back((i * 7 & 0xFF) | ((255 - i * 16) & 0xFF) << 8 | (i * 16 & 0xFF) << 16);
    f.masks = masks;
    f.data = pixels;
    return f.Build();
}

Bytes Bmp24Seed() {
    TBitmap b;
    b.SetSize(5, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            b.SetPixel(x, y, static_cast<std::uint32_t>(x * 40 | y * 80 << 8 | (x + y) * 30 << 16));
    return EncodeBmp24(b);
}
Bytes Bmp8Seed() {
    Bytes px;
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 5; ++x) px.push_back(static_cast<std::uint8_t>((x + 2 * y) % 16));
        px.insert(px.end(), 3, 0);  // rows padded to 8 bytes
    }
    return MakeBmp(5, 3, 8, 0, 16, px);
}
// RLE8: a run, an end of line, an absolute run, a delta, a run cut at the
// right edge, the end of the bitmap.
Bytes Rle8Seed() { return MakeBmp(6, 4, 8, 1, 16, {3, 1, 0, 0, 0, 4, 2, 3, 4, 5, 0, 0, 0, 2, 2, 1, 1, 7, 9, 8, 0, 1}); }
Bytes Rle4Seed() { return MakeBmp(6, 2, 4, 2, 16, {3, 0x12, 0, 3, 0x31, 0x20, 0, 0, 6, 0x45, 0, 1}); }
Bytes Bitfields16Seed() {
    Bytes px;
    for (int i = 0; i < 4 * 2; ++i) {
        px.push_back(static_cast<std::uint8_t>(i * 37));
        px.push_back(static_cast<std::uint8_t>(i * 91));
    }
    return MakeBmp(4, 2, 16, 3, 0, px, {0xF800, 0x07E0, 0x001F});
}

// OS/2 core header, 4 bits a pixel, rows of 3 bytes padded to 4.
Bytes Core4Seed() { return MakeBmp(5, 2, 4, 0, 16, {0x12, 0x34, 0x50, 0, 0xAB, 0xCD, 0xE0, 0}, {}, 12); }
// v5 header, 32 bits a pixel through bit fields; v4 header, plain 32 bits.
Bytes Bitfields32Seed() {
    Bytes px;
    for (int i = 0; i < 3 * 2 * 4; ++i) px.push_back(static_cast<std::uint8_t>(i * 29));
    return MakeBmp(3, 2, 32, 3, 0, px, {0x00FF0000, 0x0000FF00, 0x000000FF}, 124);
}
Bytes Plain32Seed() {
    Bytes px;
    for (int i = 0; i < 2 * 2 * 4; ++i) px.push_back(static_cast<std::uint8_t>(i * 53));
    return MakeBmp(2, -2, 32, 0, 0, px, {}, 108);
}
std::vector<std::size_t> BmpFields() { return {2, 10, 14, 18, 20, 22, 24, 26, 28, 30, 34, 46, 50, 54, 58, 62}; }

// A palette page as extract --png writes it: 256 entries, tRNS, grAb.
Bytes PalettePngSeed() {
    std::array<std::uint8_t, 768> palette{};
    for (int i = 0; i < 768; ++i) palette[i] = static_cast<std::uint8_t>(i * 7);
    Bytes indices(7 * 5);
    for (std::size_t i = 0; i < indices.size(); ++i) indices[i] = static_cast<std::uint8_t>(i * 37);
    const TPngOffset offset{-3, 4};
    return EncodePalettePng(7, 5, indices, palette, &offset);
}
// Grey with alpha at 16 bits, a short palette at 2 bits, and an interlaced
// 3 x 3 grey picture (Adam7: passes 1, 4, 5, 6 and 7 hold its pixels).
Bytes GreyAlpha16Seed() {
    Bytes rows;
    for (int y = 0; y < 3; ++y) {
        rows.push_back(0);
        for (int x = 0; x < 4 * 4; ++x) rows.push_back(static_cast<std::uint8_t>(x * 16 + y));
    }
    return fx::SimplePng(fx::Ihdr(4, 3, 16, 4), {{"grAb", fx::Grab(1, 2)}}, rows);
}
Bytes Palette2BitSeed() {
    return fx::SimplePng(fx::Ihdr(5, 2, 2, 3), {{"PLTE", Bytes(12, 9)}, {"tRNS", {0, 7}}},
                         {0, 0b00011011, 0b01000000, 0, 0b11100100, 0b10000000});
}
Bytes InterlacedSeed() {
    return fx::SimplePng(fx::Ihdr(3, 3, 8, 0, 1), {}, {0, 1, 0, 2, 0, 3, 4, 0, 5, 0, 6, 0, 7, 8, 9});
}
// The IHDR fields and the first chunks' lengths and types.
std::vector<std::size_t> PngFields() { return {8, 12, 16, 20, 24, 25, 26, 27, 28, 33, 37}; }

Bytes IniSeed() {
    const std::string text =
        "\xEF\xBB\xBF; settings\r\n[Main]\r\nFolder = /home/user/sti\r\nWorkspaceColor=$3\r\nTransparent=1\r\n\r\n"
        "[Other]\nKey=kept value\n[Main]\nFolder=second\n";
    return Bytes(text.begin(), text.end());
}

// --- the mutation runs ---------------------------------------------------------

enum class TKind { Sti, Slf, Bmp, Png, Ini };

struct TSeed {
    const char* name;
    TKind kind;
    std::function<Bytes()> build;
    int cases;
    std::uint32_t seed;
};

std::ostream& operator<<(std::ostream& os, const TSeed& s) { return os << s.name; }

// Writing an image back syncs a file to the disk, which is slow: only every
// n-th case of an image does it.
constexpr int kSaveEvery = 16;
// Unpacking through velmora-cli makes and removes folders; every n-th case
// of a library does it.
constexpr int kCliExtractEvery = 3;

void RunMutations(const Bytes& seedBytes, TKind kind, int cases, std::uint32_t seed, const std::string& label) {
    fx::TempDir dir;
    std::filesystem::current_path(dir.path());  // the exported pages land here; TempDir goes back
    const std::string out = dir / "out";
    std::filesystem::create_directory(out);
    std::vector<std::size_t> fields;
    switch (kind) {
        case TKind::Sti:
            fields = StiFields(seedBytes, 0);
            break;
        case TKind::Slf:
            fields = LibraryFields(seedBytes);
            break;
        case TKind::Bmp:
            fields = BmpFields();
            break;
        case TKind::Png:
            fields = PngFields();
            fx::WriteFile(dir / "image.sti", IndexedSeed());
            break;
        case TKind::Ini:
            break;
    }
    // Case 0 is the seed itself: the checks hold for the sound file too.
    for (int n = 0; n < cases && !::testing::Test::HasFailure(); ++n) {
        SCOPED_TRACE(label + " case " + std::to_string(n));
        TMutator mutator(seed * 100003u + static_cast<std::uint32_t>(n));
        const Bytes bytes = n == 0 ? seedBytes : mutator.Mutate(seedBytes, fields);
        switch (kind) {
            case TKind::Sti:
                WriteNew(dir / "case.sti", bytes);
                RunSti(bytes, dir / "case.sti", 0, n % kSaveEvery == 0 ? dir / "saved.sti" : std::string(), true);
                break;
            case TKind::Slf:
                WriteNew(dir / "case.slf", bytes);
                RunSlf(bytes, dir / "case.slf", out);
                if (n % kCliExtractEvery == 0) RunCliExtract(bytes, dir / "cli");
                break;
            case TKind::Bmp:
                RunBmp(bytes, dir / "case.bmp");
                break;
            case TKind::Png:
                RunPng(n % 4 == 0 ? bytes : WithFixedCrcs(bytes), dir / "case.png", dir / "image.sti");
                break;
            case TKind::Ini:
                RunIni(bytes, dir / "case.ini", n);
                break;
        }
    }
}

class RobustMutation : public ::testing::TestWithParam<TSeed> {};

TEST_P(RobustMutation, DamagedFilesFailOrWorkSafely) {
    const TSeed& s = GetParam();
    RunMutations(s.build(), s.kind, s.cases, s.seed, s.name);
}

INSTANTIATE_TEST_SUITE_P(
    Seeds, RobustMutation,
    ::testing::Values(
        TSeed{"IndexedSti", TKind::Sti, IndexedSeed, 500, 1},
        TSeed{"TilesSample", TKind::Sti, [] { return ReadSample("tiles.sti"); }, 400, 2},
        TSeed{"Picture16Sample", TKind::Sti, [] { return ReadSample("picture16.sti"); }, 200, 3},
        TSeed{"TrueColourSti", TKind::Sti, TrueColourSeed, 200, 4}, TSeed{"Library", TKind::Slf, LibrarySeed, 400, 5},
        TSeed{"Bmp24", TKind::Bmp, Bmp24Seed, 250, 6}, TSeed{"Bmp8", TKind::Bmp, Bmp8Seed, 250, 7},
        TSeed{"Rle8", TKind::Bmp, Rle8Seed, 300, 8}, TSeed{"Rle4", TKind::Bmp, Rle4Seed, 200, 9},
        TSeed{"Bitfields16", TKind::Bmp, Bitfields16Seed, 150, 10}, TSeed{"Core4", TKind::Bmp, Core4Seed, 150, 12},
        TSeed{"Bitfields32", TKind::Bmp, Bitfields32Seed, 150, 13}, TSeed{"Plain32", TKind::Bmp, Plain32Seed, 100, 14},
        TSeed{"PalettePng", TKind::Png, PalettePngSeed, 400, 15},
        TSeed{"GreyAlpha16Png", TKind::Png, GreyAlpha16Seed, 250, 16},
        TSeed{"Palette2BitPng", TKind::Png, Palette2BitSeed, 250, 17},
        TSeed{"InterlacedPng", TKind::Png, InterlacedSeed, 250, 18}, TSeed{"Settings", TKind::Ini, IniSeed, 60, 11}),
    [](const auto& info) { return std::string(info.param.name); });

// The same mutations of the real game files, when they are there.
TEST(RobustRealData, DamagedRealFilesFailOrWorkSafely) {
    const std::string real = fx::RealDataDir();
    if (real.empty()) GTEST_SKIP() << "no real data";
    RunMutations(fx::ReadFile(real + "/scroll-bar.sti"), TKind::Sti, 150, 21, "scroll-bar.sti");
    RunMutations(fx::ReadFile(real + "/loadscreentab.sti"), TKind::Sti, 100, 22, "loadscreentab.sti");
    RunMutations(fx::ReadFile(real + "/custom.slf"), TKind::Slf, 150, 23, "custom.slf");
}

// --- named hostile edges: STI --------------------------------------------------

bool AllBlack(const TBitmap& b) {
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x)
            if (b.Pixel(x, y) != 0) return false;
    return true;
}

struct StiEdge {
    const char* name;
    std::function<Bytes()> build;
    rc open = rc::kOk;    // Open's result
    int pages = 0;        // pages it loads
    rc render = rc::kOk;  // RenderPage(0, fresh bitmap, 0, 0): a result code or kRaised
    int width = 0;        // the bitmap's size after a render that returned rc::kOk
    int height = 0;
    std::function<void(const TSti&, const TBitmap&)> check = nullptr;
};

std::ostream& operator<<(std::ostream& os, const StiEdge& c) { return os << c.name; }

const StiEdge kStiEdges[] = {
    // The page table is cut to the entries the file holds; the data area,
    // placed after 32767 entries, lies wholly beyond the file.
    {.name = "PageCount32767InATinyFile",
     .build =
         [] {
             Bytes b = stitest::TwoPages();
             fx::Put16(b, 28, 32767);
             return b;
         },
     .pages = 3,
     .width = 3,
     .height = 2,
     .check =
         [](const TSti& sti, const TBitmap& page) {
             for (int i = 0; i < sti.Pages().Count(); ++i) EXPECT_TRUE(sti.Page(i)->Data.empty()) << i;
             EXPECT_TRUE(AllBlack(page));
         }},
    {.name = "DataOffset0xFFFFFFFF",
     .build = [] { return stitest::TwoPagesWith(0, 0, 0xFFFFFFFF, 4); },
     .pages = 2,
     .width = 3,
     .height = 2,
     .check =
         [](const TSti& sti, const TBitmap& page) {
             EXPECT_EQ(sti.Page(0)->DataLength, 0u);
             EXPECT_TRUE(AllBlack(page));
             EXPECT_EQ(sti.Page(1)->Data, fx::SolidPage(4, 2, 6).data);  // its neighbour is whole
         }},
    // Cut to the bytes from its offset to the end of the file: its own ten
    // and the next page's twelve.
    {.name = "DataLength0xFFFFFFFF",
     .build = [] { return stitest::TwoPagesWith(0, 4, 0xFFFFFFFF, 4); },
     .pages = 2,
     .width = 3,
     .height = 2,
     .check =
         [](const TSti& sti, const TBitmap& page) {
             EXPECT_EQ(sti.Page(0)->DataLength, 22u);
             EXPECT_EQ(page.Pixel(2, 1), fx::DefaultPaletteColour(5));
         }},
    {.name = "OffsetAndLength0xFFFFFFFF",
     .build =
         [] {
             Bytes b = stitest::TwoPagesWith(1, 0, 0xFFFFFFFF, 4);
             fx::Put32(b, 832 + 16 + 4, 0xFFFFFFFF);
             return b;
         },
     .pages = 2,
     .width = 3,
     .height = 2,
     .check = [](const TSti& sti, const TBitmap&) { EXPECT_TRUE(sti.Page(1)->Data.empty()); }},
    // Sizes are unsigned: 0xFFFF is 65535 pixels, not -1.
    {.name = "Width65535",
     .build = [] { return stitest::TwoPagesWith(0, 14, 0xFFFF, 2); },
     .pages = 2,
     .width = 65535,
     .height = 2},
    {.name = "Height65535",
     .build = [] { return stitest::TwoPagesWith(0, 12, 0xFFFF, 2); },
     .pages = 2,
     .width = 3,
     .height = 65535},
    {.name = "Width32767",
     .build = [] { return stitest::TwoPagesWith(0, 14, 32767, 2); },
     .pages = 2,
     .width = 32767,
     .height = 2,
     .check =
         [](const TSti&, const TBitmap& page) {
             EXPECT_EQ(page.Pixel(2, 0), fx::DefaultPaletteColour(5));
             EXPECT_EQ(page.Pixel(32766, 1), 0u);
         }},
    {.name = "Height32767",
     .build = [] { return stitest::TwoPagesWith(0, 12, 32767, 2); },
     .pages = 2,
     .width = 3,
     .height = 32767,
     .check =
         [](const TSti&, const TBitmap& page) {
             EXPECT_EQ(page.Pixel(0, 1), fx::DefaultPaletteColour(5));
             EXPECT_EQ(page.Pixel(0, 2), 0u);  // the data end after two rows
             EXPECT_EQ(page.Pixel(0, 32766), 0u);
         }},
    // Far more pixels than ten bytes of data can describe, and above the
    // 16 M-pixel floor: refused at open, nothing allocated for them.
    {.name = "Size32767x32767",
     .build =
         [] {
             Bytes b = stitest::TwoPagesWith(0, 12, 32767, 2);
             fx::Put16(b, 832 + 14, 32767);
             return b;
         },
     .open = rc::kNotSti,
     .render = rc::kBadPageIndex},
    // 64 header bytes and 18 words of a picture that claims a thousand million.
    {.name = "TrueColour32767x32767In100Bytes",
     .build = [] { return fx::TrueColorSti(32767, 32767, std::vector<std::uint16_t>(18, 0xFFFF)); },
     .open = rc::kNotSti,
     .render = rc::kBadPageIndex},
    // Below the floor a claim is kept: the page is drawn, black past its data.
    {.name = "Size4096x4096",
     .build =
         [] {
             Bytes b = stitest::TwoPagesWith(0, 12, 4096, 2);
             fx::Put16(b, 832 + 14, 4096);
             return b;
         },
     .pages = 2,
     .width = 4096,
     .height = 4096,
     .check = [](const TSti&, const TBitmap& page) { EXPECT_EQ(page.Pixel(4095, 4095), 0u); }},
    // The picture is drawn at its size; what the file does not hold is black.
    {.name = "TrueColourLargerThanItsData",
     .build = [] { return fx::TrueColorSti(300, 200, std::vector<std::uint16_t>(18, 0xFFFF)); },
     .pages = 1,
     .width = 300,
     .height = 200,
     .check =
         [](const TSti&, const TBitmap& picture) {
             EXPECT_EQ(picture.Pixel(17, 0), 0xF8F8F8u);
             EXPECT_EQ(picture.Pixel(18, 0), 0u);
             EXPECT_EQ(picture.Pixel(299, 199), 0u);
         }},
    {.name = "TrueColourMinus1",
     .build =
         [] {
             return fx::TrueColorSti(-1, -1, {1, 2});
         },
     .pages = 1,
     .width = 0,
     .height = 0,
     .check = [](const TSti& sti, const TBitmap&) { EXPECT_TRUE(sti.Page(0)->Data.empty()); }},
    {.name = "TableEndsInsideTheFirstEntry",
     .build =
         [] {
             Bytes b = stitest::TwoPages();
             b.resize(832 + 15);
             return b;
         },
     .pages = 0,
     .render = rc::kBadPageIndex},
    {.name = "PageCountMinus32768",
     .build =
         [] {
             Bytes b = stitest::TwoPages();
             fx::Put16(b, 28, 0x8000);
             return b;
         },
     .pages = 0,
     .render = rc::kBadPageIndex},
};

class RobustStiEdge : public ::testing::TestWithParam<StiEdge> {};

TEST_P(RobustStiEdge, GivesItsExpectedResult) {
    const StiEdge& c = GetParam();
    fx::TempDir dir;
    const Bytes bytes = c.build();
    WriteNew(dir / "edge.sti", bytes);
    std::filesystem::current_path(dir.path());  // the exported pages land here; TempDir goes back
    const TStiOutcome out = RunSti(bytes, dir / "edge.sti", 0, dir / "saved.sti", true);
    EXPECT_EQ(out.open, c.open);
    EXPECT_EQ(out.pages, c.pages);

    TSti sti;
    ASSERT_EQ(sti.Open(dir / "edge.sti", 0), c.open);
    TBitmap page;
    rc render;
    try {
        render = TStiDecoder(sti).RenderPage(0, page, 0, 0);
    } catch (const EPlatformError& e) {
        EXPECT_STREQ(e.what(), "Out of system resources");
        render = kRaised;
    }
    EXPECT_EQ(render, c.render);
    if (render == rc::kOk) {
        EXPECT_EQ(page.Width(), c.width);
        EXPECT_EQ(page.Height(), c.height);
    }
    if (c.check) c.check(sti, page);
}

INSTANTIATE_TEST_SUITE_P(Cases, RobustStiEdge, ::testing::ValuesIn(kStiEdges),
                         [](const auto& info) { return std::string(info.param.name); });

// --- named hostile edges: SLF --------------------------------------------------

const Bytes kTinySti = stitest::Build({fx::SolidPage(2, 1, 3)});

// Two entries, an STI of 842 bytes at 532 and "text" after it; `edit`
// damages the index (entry i at size - (2 - i) * 280).
Bytes TwoEntries(std::function<void(Bytes&)> edit = nullptr, std::int32_t count = INT32_MIN) {
    Bytes b = fx::Slf("lib\\", {{"a.sti", kTinySti}, {"b.txt", {'t', 'e', 'x', 't'}}}, count);
    if (edit) edit(b);
    return b;
}
std::size_t IndexEntry(const Bytes& b, int i) { return b.size() - static_cast<std::size_t>(2 - i) * kSlfEntrySize; }

struct SlfEdge {
    const char* name;
    std::function<Bytes()> build;
    int entries = 2;
    // What Extract wrote for each entry, from the library's bytes.
    std::function<std::vector<Bytes>(const Bytes&)> extracted;
    rc stiOpen = rc::kOk;  // the viewer's Open of entry 0 at its offset
};

std::ostream& operator<<(std::ostream& os, const SlfEdge& c) { return os << c.name; }

const Bytes kText = {'t', 'e', 'x', 't'};

const SlfEdge kSlfEdges[] = {
    {.name = "Sound",
     .build = [] { return TwoEntries(); },
     .entries = 2,
     .extracted =
         [](const Bytes&) {
             return std::vector<Bytes>{kTinySti, kText};
         },
     .stiOpen = rc::kOk},
    // Only the entries that fit between the header and the end are read:
    // here the two real ones (their data are shorter than an index entry).
    {.name = "Claims2pow31minus1Entries",
     .build =
         [] {
             return fx::Slf("", {{"a.bin", Bytes(10, 7)}, {"b.txt", kText}}, INT32_MAX);
         },
     .entries = 2,
     .extracted =
         [](const Bytes&) {
             return std::vector<Bytes>{Bytes(10, 7), kText};
         },
     .stiOpen = rc::kNotSti},
    {.name = "EntryOffsetPastTheEnd",
     .build = [] { return TwoEntries([](Bytes& b) { fx::Put32(b, IndexEntry(b, 0) + 256, 0x7FFFFFF0); }); },
     .entries = 2,
     .extracted =
         [](const Bytes&) {
             return std::vector<Bytes>{{}, kText};
         },
     .stiOpen = rc::kNotSti},
    // The viewer hands the offset on as a signed number: -1 lies before the file.
    {.name = "EntryOffset0xFFFFFFFF",
     .build = [] { return TwoEntries([](Bytes& b) { fx::Put32(b, IndexEntry(b, 0) + 256, 0xFFFFFFFF); }); },
     .entries = 2,
     .extracted =
         [](const Bytes&) {
             return std::vector<Bytes>{{}, kText};
         },
     .stiOpen = rc::kNotSti},
    {.name = "EntryLength0xFFFFFFFF",
     .build = [] { return TwoEntries([](Bytes& b) { fx::Put32(b, IndexEntry(b, 0) + 260, 0xFFFFFFFF); }); },
     .entries = 2,
     .extracted =
         [](const Bytes& b) {
             return std::vector<Bytes>{Slice(b, 532, b.size()), kText};
         },
     .stiOpen = rc::kOk},
    {.name = "OffsetPlusLengthPast4GB",
     .build =
         [] {
             return TwoEntries([](Bytes& b) {
                 fx::Put32(b, IndexEntry(b, 1) + 256, 0xFFFFFFF0);
                 fx::Put32(b, IndexEntry(b, 1) + 260, 0x20);
             });
         },
     .entries = 2,
     .extracted =
         [](const Bytes&) {
             return std::vector<Bytes>{kTinySti, {}};
         },
     .stiOpen = rc::kOk},
    // An entry pointing at the index: its STI open fails as not an image.
    {.name = "EntryInsideTheIndex",
     .build =
         [] {
             return TwoEntries(
                 [](Bytes& b) { fx::Put32(b, IndexEntry(b, 0) + 256, static_cast<std::uint32_t>(IndexEntry(b, 1))); });
         },
     .entries = 2,
     .extracted =
         [](const Bytes& b) {
             return std::vector<Bytes>{Slice(b, IndexEntry(b, 1), kTinySti.size()), kText};
         },
     .stiOpen = rc::kNotSti},
};

class RobustSlfEdge : public ::testing::TestWithParam<SlfEdge> {};

TEST_P(RobustSlfEdge, GivesItsExpectedResult) {
    const SlfEdge& c = GetParam();
    fx::TempDir dir;
    const Bytes bytes = c.build();
    WriteNew(dir / "edge.slf", bytes);
    const std::string out = dir / "out";
    std::filesystem::create_directory(out);
    const TSlfOutcome r = RunSlf(bytes, dir / "edge.slf", out);
    EXPECT_EQ(r.open, rc::kOk);
    EXPECT_EQ(r.entries, c.entries);
    EXPECT_EQ(r.extract, rc::kOk);
    EXPECT_EQ(r.extracted, c.extracted(bytes));
    EXPECT_EQ(r.stiOpen, c.stiOpen);
}

INSTANTIATE_TEST_SUITE_P(Cases, RobustSlfEdge, ::testing::ValuesIn(kSlfEdges),
                         [](const auto& info) { return std::string(info.param.name); });

// --- named hostile edges: BMP --------------------------------------------------

constexpr int kInvalid = -1;

struct BmpEdge {
    const char* name;
    std::function<Bytes()> build;
    int width;  // of the decoded bitmap, or kInvalid: "Bitmap image is not valid"
    int height;
};

std::ostream& operator<<(std::ostream& os, const BmpEdge& c) { return os << c.name; }

Bytes WithField32(Bytes b, std::size_t at, std::uint32_t v) {
    fx::Put32(b, at, v);
    return b;
}

const BmpEdge kBmpEdges[] = {
    {"Rgb24_100000x100000", [] { return MakeBmp(100000, 100000, 24, 0, 0, Bytes(64, 1)); }, kInvalid, 0},
    {"Rgb1_100000x100000", [] { return MakeBmp(100000, 100000, 1, 0, 2, Bytes(64, 1)); }, kInvalid, 0},
    {"Rle8_100000x100000",
     [] {
         return MakeBmp(100000, 100000, 8, 1, 2, {0, 0, 0, 1});
     },
     kInvalid, 0},
    {"TopDown100000x100000", [] { return MakeBmp(100000, -100000, 24, 0, 0, Bytes(64, 1)); }, kInvalid, 0},
    {"Width100000HeightZero", [] { return MakeBmp(100000, 0, 24, 0, 0, {}); }, 100000, 0},
    {"Width2pow31minus1", [] { return MakeBmp(INT32_MAX, 1, 1, 0, 2, Bytes(64, 1)); }, kInvalid, 0},
    // Run-length data may stand for 256 pixels a byte beyond a small
    // picture's 65536: 300 x 300 needs 351 bytes.
    {"Rle8JustWithinItsData", [] { return MakeBmp(300, 300, 8, 1, 2, Bytes(351, 0)); }, 300, 300},
    {"Rle8BeyondItsData", [] { return MakeBmp(300, 300, 8, 1, 2, Bytes(350, 0)); }, kInvalid, 0},
    {"PixelOffset0xFFFFFFFF", [] { return WithField32(Bmp24Seed(), 10, 0xFFFFFFFF); }, kInvalid, 0},
    {"HeaderSize0xFFFFFFFF", [] { return WithField32(Bmp24Seed(), 14, 0xFFFFFFFF); }, kInvalid, 0},
    // More colours claimed than an 8-bit palette has: the 256 the room allows.
    {"ColoursUsed0xFFFFFFFF", [] { return WithField32(Bmp8Seed(), 46, 0xFFFFFFFF); }, 5, 3},
};

class RobustBmpEdge : public ::testing::TestWithParam<BmpEdge> {};

TEST_P(RobustBmpEdge, GivesItsExpectedResult) {
    const BmpEdge& c = GetParam();
    fx::TempDir dir;
    const TBmpOutcome r = RunBmp(c.build(), dir / "edge.bmp");
    if (c.width == kInvalid) {
        EXPECT_FALSE(r.decoded);
        EXPECT_EQ(r.error, "Bitmap image is not valid");
    } else {
        EXPECT_TRUE(r.decoded) << r.error;
        EXPECT_EQ(r.width, c.width);
        EXPECT_EQ(r.height, c.height);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, RobustBmpEdge, ::testing::ValuesIn(kBmpEdges),
                         [](const auto& info) { return std::string(info.param.name); });

// --- more than bytes -----------------------------------------------------------

// Only plain files are read: a named pipe is refused at once instead of
// waiting for a writer, and a device is not read at all.
TEST(RobustNotAFile, PipesAndDevicesAreRefusedAtOnce) {
    fx::TempDir dir;
    const std::string pipe = dir / "pipe.sti";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    // Should a reader wait for a writer after all, this thread releases it
    // (and the test fails on the time taken) rather than hang the suite.
    std::atomic<bool> done{false};
    std::thread releaser([&] {
        const auto start = std::chrono::steady_clock::now();
        while (!done && std::chrono::steady_clock::now() - start < std::chrono::seconds(20)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            if (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(500)) continue;
            const int fd = open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) close(fd);
        }
    });
    const auto start = std::chrono::steady_clock::now();
    TSti sti;
    EXPECT_EQ(sti.Open(pipe, 0), rc::kCannotOpenSti);
    TSlf slf;
    EXPECT_EQ(slf.Open(pipe, 0), rc::kCannotOpenLibrary);
    EXPECT_EQ(slf.Extract(TNameList{dir / "out"}), rc::kCannotWrite);
    const TResult extracted = ExtractSlf(pipe, dir / "x");
    EXPECT_EQ(extracted.code, rc::kNotPlainFile);
    EXPECT_NE(extracted.detail.find("FIFO"), std::string::npos) << extracted.detail;
    const auto took = std::chrono::steady_clock::now() - start;
    done = true;
    releaser.join();
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(took).count(), 400);

    if (std::filesystem::exists("/dev/zero")) {
        EXPECT_EQ(sti.Open("/dev/zero", 0), rc::kCannotOpenSti);
        EXPECT_EQ(slf.Open("/dev/zero", 0), rc::kCannotOpenLibrary);
    }
}

// A sheet taller than a bitmap may be is the platform's error, like any
// picture beyond the system's means: 32767 pages too wide to share a band,
// each 32767 rows high, make a sheet of a thousand million rows.
TEST(RobustSheet, TallerThanABitmapRaises) {
    fx::TempDir dir;
    fx::Sti file;
    // Each page stays below the 16 M-pixel floor of what a page may claim
    // without data, and stands in a band of its own.
    file.pages.assign(kMaxStiPages, fx::Page{400, kMaxStiPageSide, 0, 0, {}});
    WriteNew(dir / "tall.sti", file.Build());
    TSti sti;
    ASSERT_EQ(sti.Open(dir / "tall.sti", 0), rc::kOk);
    ASSERT_EQ(sti.Pages().Count(), kMaxStiPages);
    TBitmap sheet = Marked(2, 2);
    try {
        TStiDecoder(sti).RenderSheet(sheet);
        ADD_FAILURE() << "a sheet of " << sheet.Height() << " rows";
    } catch (const EPlatformError& e) {
        EXPECT_STREQ(e.what(), "Out of system resources");
    }
}

}  // namespace

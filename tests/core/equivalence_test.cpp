// The fast paths against straightforward versions: whole-picture colour
// matching against a scan of the 256 entries per pixel, the name index
// against the list's own search, the library listing and records against
// the file's bytes, the page decoders and the sheet against a decoder that
// draws pixel by pixel with a clip test for each.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "core/edit_support.h"
#include "formats/Slf.h"
#include "formats/Sti.h"
#include "formats/StiDecoder.h"
#include "formats/StiEditor.h"
#include "platform/NameList.h"

namespace {

using edit::Picture;
using edit::Rgb;
using edit::SetEntry;

// The entry at the smallest squared distance, the lowest index among equals.
std::uint8_t ScanNearest(const TSti& sti, std::uint32_t colour) {
    int best = 1 << 30, found = 0;
    for (int i = 0; i < 256; ++i) {
        const int dr = sti.Palette[3 * i] - static_cast<int>(colour & 0xFF);
        const int dg = sti.Palette[3 * i + 1] - static_cast<int>(colour >> 8 & 0xFF);
        const int db = sti.Palette[3 * i + 2] - static_cast<int>(colour >> 16 & 0xFF);
        const int d = dr * dr + dg * dg + db * db;
        if (d < best) best = d, found = i;
    }
    return static_cast<std::uint8_t>(found);
}

struct TPaletteCase {
    const char* name;
    std::uint32_t (*entry)(int i, std::mt19937& rng);
};

// Palettes where the matcher's search by cubes gives up for the full scan
// (colours packed together), where both searches meet (a cluster and a few
// far colours), and where many entries tie.
const TPaletteCase kPalettes[] = {
    {"dark colours near black",
     [](int, std::mt19937& rng) { return Rgb(int(rng() % 12), int(rng() % 12), int(rng() % 12)); }},
    {"a cluster and eight far colours",
     [](int i, std::mt19937& rng) {
         return i % 32 == 0 ? Rgb(int(rng() & 255), int(rng() & 255), int(rng() & 255))
                            : Rgb(100 + int(rng() % 20), 60 + int(rng() % 20), 140 + int(rng() % 20));
     }},
    {"pairs tying at every odd level",
     [](int i, std::mt19937&) { return Rgb((i * 2) & 0xFF, (i * 2) & 0xFF, (i * 2) & 0xFF); }},
    {"one colour twice, then the rest near it",
     [](int i, std::mt19937& rng) { return i < 2 ? Rgb(50, 50, 50) : Rgb(48 + int(rng() % 5), 50, 52); }},
    {"random colours",
     [](int, std::mt19937& rng) { return Rgb(int(rng() & 255), int(rng() & 255), int(rng() & 255)); }},
};

TEST(Equivalence, NearestMatchingEqualsTheScanOnHardPalettes) {
    for (const TPaletteCase& c : kPalettes) {
        std::mt19937 rng(21);
        TSti sti;
        for (int i = 0; i < 256; ++i) SetEntry(sti, i, c.entry(i, rng));
        sti.NearestMatch = 1;
        // Random colours everywhere, and a run through the dark corner where
        // the packed palettes lie.
        std::vector<std::uint32_t> colours;
        for (int k = 0; k < 96 * 64; ++k)
            colours.push_back(k % 3 ? Rgb(int(rng() & 255), int(rng() & 255), int(rng() & 255))
                                    : Rgb(int(rng() % 40), int(rng() % 40), int(rng() % 40)));
        const TBitmap picture = Picture(96, 64, colours);
        std::vector<std::uint8_t> indices;
        TStiEditor(sti).MatchPixels(picture, indices);
        ASSERT_EQ(indices.size(), colours.size()) << c.name;
        int wrong = 0;
        for (std::size_t k = 0; k < colours.size(); ++k) wrong += indices[k] != ScanNearest(sti, colours[k]);
        EXPECT_EQ(wrong, 0) << c.name;
        std::uint8_t bgr[3] = {std::uint8_t(colours[0] >> 16), std::uint8_t(colours[0] >> 8), std::uint8_t(colours[0])};
        EXPECT_EQ(TStiEditor(sti).FindNearestColor(bgr), ScanNearest(sti, colours[0])) << c.name;
    }
}

TEST(Equivalence, NameIndexFindsWhatIndexOfTextFinds) {
    TNameList list;
    for (int i = 0; i < 3000; ++i) list.Add("page" + std::to_string(i % 1000) + (i % 2 ? ".BMP" : ".bmp"));
    for (const char* name : {"", "A.bmp", "a.BMP", "\xC9t\xE9.bmp", "\xE9t\xE9.bmp", "x", "X", "page1.bmp"})
        list.Add(name);
    const TNameIndex index(list);
    std::vector<std::string> asked = {
        "",  "a.bmp",       "A.BMP",     "\xC9T\xE9.BMP", "\xE9t\xE9.bmp", "\xC9t\xC9.bmp", "X",
        "y", "page999.bmp", "PAGE0.bmp", "page1000.bmp",  "page1.bm",      "page1.bmpx"};
    for (int i = 0; i < 1000; i += 37) asked.push_back("Page" + std::to_string(i) + ".Bmp");
    for (const std::string& name : asked) EXPECT_EQ(index.IndexOfText(name), list.IndexOfText(name)) << name;
    EXPECT_EQ(TNameIndex(TNameList()).IndexOfText("a"), -1);
}

// The listing of a library, straight from its bytes: every entry whose 280
// bytes lie wholly after the header, name up to its first zero.
std::string ListingOf(const fx::Bytes& file) {
    auto text = [&](std::size_t at, std::size_t size) {
        std::string t;
        for (std::size_t k = at; k < at + size && file[k] != 0; ++k) t += static_cast<char>(file[k]);
        return t;
    };
    auto pad = [](std::string t, std::size_t width) {
        return t.size() < width ? t + std::string(width - t.size(), ' ') : t;
    };
    // Control characters as `ls -b` shows them; a name that fills its
    // column keeps a space after it.
    auto escaped = [](const std::string& t) {
        static const std::string kLetters = "abtnvfr";  // 7 to 13
        std::string e;
        for (const char ch : t) {
            const int c = static_cast<unsigned char>(ch);
            if (c >= 7 && c <= 13)
                e += std::string("\\") + kLetters[static_cast<std::size_t>(c - 7)];
            else if (c < 32 || c == 127)
                e += "\\" + std::to_string(c / 64) + std::to_string(c / 8 % 8) + std::to_string(c % 8);
            else
                e += ch;
        }
        return e;
    };
    auto padName = [&](const std::string& raw) {
        const std::string t = escaped(raw);
        return t.size() < 50 ? pad(t, 50) : t + " ";
    };
    const std::string rule(79, '-');
    std::string out = pad("Name", 50) + "Size\n" + rule + "\n";
    const std::int32_t count =
        static_cast<std::int32_t>(file[512] | file[513] << 8 | file[514] << 16 | file[515] << 24);
    for (std::int32_t i = 0; i < count; ++i) {
        const std::size_t at = file.size() - static_cast<std::size_t>(count - i) * 280;
        const std::uint32_t length =
            file[at + 260] | file[at + 261] << 8 | file[at + 262] << 16 | std::uint32_t(file[at + 263]) << 24;
        out += padName(text(256, 256) + text(at, 256)) + pad(std::to_string(length), 10) + "\n";
    }
    return out + rule + "\n";
}

TEST(Equivalence, LibraryListingEqualsOneMadeFromTheBytes) {
    std::mt19937 rng(8);
    const std::string longName(70, 'q');
    for (const std::string& prefix : {std::string(), std::string("data\\"), std::string(256, 'p')}) {
        std::vector<fx::SlfEntry> entries;
        for (int i = 0; i < 300; ++i) {
            std::string name = i % 7 == 0 ? longName + std::to_string(i) : "dir\\e" + std::to_string(i) + ".sti";
            if (i == 5) name.clear();
            if (i == 6) name = std::string(256, 'z');  // no zero byte in the field
            entries.push_back({name, fx::Bytes(rng() % 9, 7)});
        }
        fx::Bytes file = fx::Slf(prefix, entries);
        // Bytes after a name's zero and the uninterpreted tail are not listed.
        for (std::size_t e = 0; e < entries.size(); ++e) file[file.size() - 280 * (entries.size() - e) + 270] = 0xEE;
        fx::TempDir dir;
        fx::WriteFile(dir / "lib.slf", file);
        TSlf slf;
        ASSERT_EQ(slf.Open(dir / "lib.slf", 0), rc::kOk);
        EXPECT_EQ(slf.ListText(), ListingOf(file)) << "prefix of " << prefix.size();
        // The names read one by one are the listed ones.
        ASSERT_EQ(slf.Entries.Count(), 300);
        EXPECT_EQ(slf.Entries[6], prefix + std::string(256, 'z'));
        EXPECT_EQ(slf.Entries[5], prefix);
    }
}

// Every record of an open library against the file's bytes: its 280 bytes,
// name, offset and length, and the listed name.
void ExpectRecordsAreTheIndex(const TSlf& slf, const fx::Bytes& file, const std::string& what) {
    const std::int32_t count =
        static_cast<std::int32_t>(file[512] | file[513] << 8 | file[514] << 16 | file[515] << 24);
    ASSERT_EQ(slf.Entries.Count(), count) << what;
    std::string prefix;
    for (std::size_t k = 256; k < 512 && file[k] != 0; ++k) prefix += static_cast<char>(file[k]);
    for (std::int32_t i = 0; i < count; ++i) {
        const std::size_t at = file.size() - static_cast<std::size_t>(count - i) * 280;
        const auto raw = slf.Entry(i)->Raw();
        ASSERT_TRUE(std::equal(raw.begin(), raw.end(), file.begin() + static_cast<std::ptrdiff_t>(at)))
            << what << ", entry " << i;
        std::string name;
        for (std::size_t k = at; k < at + 256 && file[k] != 0; ++k) name += static_cast<char>(file[k]);
        ASSERT_EQ(slf.Entry(i)->EntryName(), name) << what << ", entry " << i;
        ASSERT_EQ(slf.Entries[i], prefix + name) << what << ", entry " << i;
        auto u32 = [&](std::size_t k) {
            return file[k] | file[k + 1] << 8 | file[k + 2] << 16 | std::uint32_t(file[k + 3]) << 24;
        };
        ASSERT_EQ(slf.Entry(i)->EntryOffset(), u32(at + 256)) << what << ", entry " << i;
        ASSERT_EQ(slf.Entry(i)->EntryLength(), u32(at + 260)) << what << ", entry " << i;
    }
}

// Libraries of random bytes: names of every size from none to the whole
// field, ending anywhere in a 16-byte block, followed by zeros, by random
// bytes, by one stray byte anywhere or in the field's last byte; random
// offsets, lengths and uninterpreted bytes; indexes of one entry to more
// than the pieces the index is read in, with more names than one block of
// the name store holds.
TEST(Equivalence, LibraryRecordsHoldTheIndexBytes) {
    std::mt19937 rng(13);
    auto byte = [&] { return static_cast<std::uint8_t>(rng()); };
    auto nonzero = [&] { return static_cast<std::uint8_t>(1 + rng() % 255); };
    for (const int count : {1, 2, 467, 468, 469, 937, 2000}) {
        const std::size_t data = rng() % 600;
        fx::Bytes file(532 + data + static_cast<std::size_t>(count) * 280);
        for (std::uint8_t& b : file) b = byte();
        file[256 + rng() % 256] = 0;  // the library path ends somewhere
        for (int k = 0; k < 4; ++k) file[512 + k] = static_cast<std::uint8_t>(count >> (8 * k));
        for (int i = 0; i < count; ++i) {
            std::uint8_t* field = file.data() + file.size() - static_cast<std::size_t>(count - i) * 280;
            const std::size_t name = i < 257 ? static_cast<std::size_t>(i) : rng() % 257;
            for (std::size_t k = 0; k < name; ++k) field[k] = nonzero();
            if (name == 256) continue;
            field[name] = 0;
            switch (rng() % 4) {
                case 0:  // zeros, as libraries mostly have
                    std::fill(field + name + 1, field + 256, std::uint8_t{0});
                    break;
                case 1:  // whatever was in memory
                    break;
                case 2:  // one stray byte anywhere after the zero
                    std::fill(field + name + 1, field + 256, std::uint8_t{0});
                    if (name < 255) field[name + 1 + rng() % (255 - name)] = nonzero();
                    break;
                default:  // a stray last byte
                    std::fill(field + name + 1, field + 256, std::uint8_t{0});
                    field[255] = nonzero();
                    break;
            }
        }
        fx::TempDir dir;
        fx::WriteFile(dir / "lib.slf", file);
        TSlf slf;
        ASSERT_EQ(slf.Open(dir / "lib.slf", 0), rc::kOk);
        ExpectRecordsAreTheIndex(slf, file, std::to_string(count) + " entries");
        EXPECT_EQ(slf.ListText(), ListingOf(file)) << count << " entries";
        // Opening another library in the same object leaves nothing of this one.
        ASSERT_EQ(slf.Open(dir / "lib.slf", 0), rc::kOk);
        ExpectRecordsAreTheIndex(slf, file, std::to_string(count) + " entries, opened again");
    }
}

TEST(Equivalence, RealLibraryListingEqualsOneMadeFromTheBytes) {
    const std::string dir = fx::RealDataDir();
    if (dir.empty()) GTEST_SKIP() << "no real data";
    TSlf slf;
    ASSERT_EQ(slf.Open(dir + "/custom.slf", 0), rc::kOk);
    const fx::Bytes file = fx::ReadFile(dir + "/custom.slf");
    EXPECT_EQ(slf.ListText(), ListingOf(file));
    ExpectRecordsAreTheIndex(slf, file, "custom.slf");
}

// --- decoding and the sheet ------------------------------------------------

std::uint32_t PaletteColour(const TSti& sti, int i) {
    return Rgb(sti.Palette[3 * i], sti.Palette[3 * i + 1], sti.Palette[3 * i + 2]);
}

// Draws page `index` with its top-left corner at (x, y), one pixel at a
// time, each inside the page's rectangle, the bitmap and the columns left of
// clipRight. Rows end only after a literal run fills them.
void ReferenceDecode(const TSti& sti, int index, TBitmap& bitmap, int x, int y, int clipRight) {
    const TStiRecord& page = *sti.Page(index);
    const std::int64_t width = std::max<int>(int(page.Width), 0), height = std::max<int>(int(page.Height), 0);
    auto put = [&](std::int64_t r, std::int64_t c, int entry) {
        if (r < y || r >= y + height || c < x || c >= x + width || c >= clipRight) return;
        if (r < 0 || c < 0 || r >= bitmap.Height() || c >= bitmap.Width()) return;
        bitmap.SetPixel(static_cast<int>(c), static_cast<int>(r), PaletteColour(sti, entry));
    };
    const std::size_t length = std::min<std::size_t>(page.DataLength, page.Data.size());
    std::int64_t r = y, c = x;
    for (std::size_t p = 0; p < length;) {
        const int b = page.Data.data()[p++];
        if (b >= 128) {
            for (int k = 0; k < b - 128; ++k) put(r, c++, 0);
            continue;
        }
        for (int k = 0; k < b && p < length; ++k) put(r, c++, page.Data.data()[p++]);
        if (c - x >= width) ++r, c = x;
    }
}

void ReferenceRenderPage(const TSti& sti, int index, TBitmap& bitmap, int x, int y) {
    const TStiRecord& page = *sti.Page(index);
    bitmap.SetPixelFormat(TPixelFormat::pf24bit);
    // A page drawn at (0, 0) takes the bitmap as its own: black where its
    // runs do not reach, never what the page drawn before left there.
    if (x == 0 && y == 0) {
        bitmap.SetSize(std::max<int>(page.Width, 0), std::max<int>(page.Height, 0));
        bitmap.SetBrushColor(0);
        bitmap.FillRect(0, 0, bitmap.Width(), bitmap.Height());
    }
    ReferenceDecode(sti, index, bitmap, x, y, bitmap.Width());
}

// Bands of pages left to right, each page followed by a line column, the
// space below shorter pages and every band's bottom row in the line colour
// (entry 255), the rest of a band in the background (entry 0); a page too
// wide for a band stands alone, cut to 641 columns.
void ReferenceSheet(const TSti& sti, TBitmap& bitmap) {
    struct Band {
        int first, last, height;
    };
    std::vector<Band> bands;
    int height = 1;
    for (int next = 0; next < sti.Pages().Count();) {
        Band band{next, next, 0};
        for (int x = 1; next < sti.Pages().Count(); ++next) {
            const int w = std::max<int>(int(sti.Page(next)->Width), 0);
            if (x + w + 1 >= kSheetWidth) break;
            x += w + 1;
            band.height = std::max<int>(band.height, std::max<int>(int(sti.Page(next)->Height), 0));
        }
        if (next == band.first) band.height = std::max<int>(int(sti.Page(next++)->Height), 0);
        band.last = next;
        bands.push_back(band);
        height += band.height + 1;
    }
    bitmap.SetPixelFormat(TPixelFormat::pf24bit);
    bitmap.SetSize(kSheetWidth, height);
    const std::uint32_t line = PaletteColour(sti, 255), background = PaletteColour(sti, 0);
    auto fill = [&](int left, int top, int right, int bottom, std::uint32_t colour) {
        for (int r = top; r < bottom; ++r)
            for (int c = left; c < right; ++c) bitmap.SetPixel(c, r, colour);
    };
    fill(0, 0, kSheetWidth, 1, line);
    int top = 1;
    for (const Band& band : bands) {
        const int bottom = top + band.height;
        fill(0, top, kSheetWidth, bottom, background);
        fill(0, bottom, kSheetWidth, bottom + 1, line);
        fill(0, top, 1, bottom, line);
        int x = 1;
        for (int k = band.first; k < band.last; ++k) {
            const int w = std::min<int>(std::max<int>(int(sti.Page(k)->Width), 0), kSheetWidth - 2);
            const int h = std::max<int>(int(sti.Page(k)->Height), 0);
            ReferenceDecode(sti, k, bitmap, x, top, x + w);
            fill(x, top + h, x + w, bottom, line);
            fill(x + w, top, x + w + 1, bottom, line);
            x += w + 1;
        }
        top = bottom + 1;
    }
}

// Random pages of every kind the decoders meet: well formed (rows of runs
// that fill them exactly), rows whose runs overrun, data cut short, runs
// past the last row, sizes of 0, widths near 65535, pages wider than a band, and
// random bytes.
fx::Page RandomPage(std::mt19937& rng) {
    const int kind = static_cast<int>(rng() % 8);
    std::int16_t width = static_cast<std::int16_t>(rng() % 24), height = static_cast<std::int16_t>(rng() % 14);
    if (kind == 5) width = static_cast<std::int16_t>(630 + rng() % 30);
    // A side of 0; or no rows and the bytes of -1 to -5 as the width, which
    // is 65531 to 65535 pixels.
    if (kind == 6) {
        if (rng() % 2) {
            width = 0;
        } else {
            height = 0;
            if (rng() % 2) width = static_cast<std::int16_t>(-static_cast<int>(1 + rng() % 5));
        }
    }
    fx::Page page{width, height, 0, 0, {}};
    if (kind == 7) {
        for (int k = static_cast<int>(rng() % 200); k > 0; --k) page.data.push_back(static_cast<std::uint8_t>(rng()));
        return page;
    }
    const int rows = kind == 3 ? height + 2 : height;
    for (int y = 0; y < rows; ++y) {
        int x = 0;
        const int w = kind == 1 && y == height / 2 ? width + 1 + static_cast<int>(rng() % 4) : width;
        while (x < w) {
            const int n = std::min<int>(1 + static_cast<int>(rng() % (rng() % 4 ? 6 : 127)), w - x);
            if (rng() % 3 == 0) {
                page.data.push_back(static_cast<std::uint8_t>(128 + n));
            } else {
                page.data.push_back(static_cast<std::uint8_t>(n));
                for (int k = 0; k < n; ++k) page.data.push_back(static_cast<std::uint8_t>(rng()));
            }
            x += n;
        }
        page.data.push_back(0);
    }
    if (kind == 2 && !page.data.empty()) page.data.resize(rng() % page.data.size());
    return page;
}

// Every page drawn at (0, 0) one after another into one bitmap (so that a
// damaged page would show what the page before left, were it not blackened), at offsets into a
// canvas, the sheet, and the sheet row by row.
void ExpectSameDrawing(TSti& sti, const std::string& what) {
    TBitmap mine, theirs;
    for (int i = 0; i < sti.Pages().Count(); ++i) {
        ASSERT_EQ(TStiDecoder(sti).RenderPage(i, mine, 0, 0), rc::kOk);
        ReferenceRenderPage(sti, i, theirs, 0, 0);
        ASSERT_TRUE(mine == theirs) << what << ": page " << i;
    }
    TBitmap canvasMine, canvasTheirs;
    for (TBitmap* b : {&canvasMine, &canvasTheirs}) {
        b->SetPixelFormat(TPixelFormat::pf24bit);
        b->SetSize(40, 30);
        b->SetBrushColor(0x123456);
        b->FillRect(0, 0, 40, 30);
    }
    for (int i = 0; i < sti.Pages().Count() && i < 60; ++i) {
        const int x = static_cast<int>(i * 7 % 50) - 10, y = static_cast<int>(i * 5 % 40) - 10;
        ASSERT_EQ(TStiDecoder(sti).RenderPage(i, canvasMine, x, y), rc::kOk);
        ReferenceRenderPage(sti, i, canvasTheirs, x, y);
        ASSERT_TRUE(canvasMine == canvasTheirs) << what << ": page " << i << " at " << x << "," << y;
    }
    TBitmap sheet, reference;
    sheet.SetSize(5, 5);  // something to draw over
    ASSERT_EQ(TStiDecoder(sti).RenderSheet(sheet), rc::kOk);
    ReferenceSheet(sti, reference);
    ASSERT_TRUE(sheet == reference) << what << ": sheet";
    TSheetRows rows(sti);
    ASSERT_EQ(rows.Width(), sheet.Width());
    ASSERT_EQ(rows.Height(), sheet.Height());
    for (int y = rows.Height() - 1; y >= 0; --y)
        ASSERT_EQ(std::memcmp(rows.Row(y), sheet.ScanLine(y), sheet.RowBytes()), 0) << what << ": sheet row " << y;
    ASSERT_EQ(std::memcmp(rows.Row(1), sheet.ScanLine(1), sheet.RowBytes()), 0) << what << ": row 1 again";
}

// An image of `pages` random pages and a random palette, written to `path`.
void WriteRandomImage(std::mt19937& rng, int pages, const std::string& path) {
    fx::Sti file;
    for (int i = 0; i < pages; ++i) file.pages.push_back(RandomPage(rng));
    file.palette.resize(768);
    for (auto& v : file.palette) v = static_cast<std::uint8_t>(rng());
    fx::WriteFile(path, file.Build());
}

TEST(Equivalence, DecodersAndSheetDrawWhatThePixelByPixelDecoderDraws) {
    std::mt19937 rng(3);
    for (int round = 0; round < 12; ++round) {
        fx::TempDir dir;
        WriteRandomImage(rng, 150, dir / "random.sti");
        TSti sti;
        ASSERT_EQ(sti.Open(dir / "random.sti", 0), rc::kOk);
        ExpectSameDrawing(sti, "round " + std::to_string(round));
        // A palette changed after drawing is seen by the next drawing.
        sti.Palette[0] ^= 0xFF;
        sti.Palette[3 * 255 + 1] ^= 0xFF;
        ExpectSameDrawing(sti, "round " + std::to_string(round) + " with a changed palette");
    }
}

// A sheet of thousands of bands is painted on several threads, each a run of
// whole bands: it is what one thread draws band by band, damaged and
// too-wide pages among them.
TEST(Equivalence, LargeSheetOnSeveralThreadsDrawsWhatOneThreadDraws) {
    std::mt19937 rng(11);
    fx::TempDir dir;
    WriteRandomImage(rng, 4000, dir / "many.sti");
    TSti sti;
    ASSERT_EQ(sti.Open(dir / "many.sti", 0), rc::kOk);
    TBitmap sheet;
    ASSERT_EQ(TStiDecoder(sti).RenderSheet(sheet), rc::kOk);
    ASSERT_GT(std::int64_t(sheet.Width()) * sheet.Height(), std::int64_t(8) << 17) << "large enough for every thread";
    ExpectSameDrawing(sti, "4,000 pages");
}

TEST(Equivalence, RealImagesDrawWhatThePixelByPixelDecoderDraws) {
    const std::string dir = fx::RealDataDir();
    if (dir.empty()) GTEST_SKIP() << "no real data";
    for (const char* name :
         {"FONT10ARIAL.sti", "loadscreentab.sti", "not-found-big.sti", "save-load-addons.sti", "scroll-bar.sti"}) {
        TSti sti;
        ASSERT_EQ(sti.Open(dir + "/" + name, 0), rc::kOk) << name;
        ExpectSameDrawing(sti, name);
    }
}

// Pages read by Open view one copy of the file; pages the editor adds or
// replaces hold their own bytes. Every mix of the two keeps its names and
// bytes through editing, loading again and reopening.
TEST(Equivalence, OpenedPagesSurviveEditingAndLoadingAgain) {
    fx::TempDir dir;
    fx::Sti file;
    for (int i = 0; i < 12; ++i)
        file.pages.push_back(fx::SolidPage(static_cast<std::int16_t>(1 + i % 4), 2, static_cast<std::uint8_t>(1 + i)));
    fx::WriteFile(dir / "pages.sti", file.Build());
    TSti sti;
    ASSERT_EQ(sti.Open(dir / "pages.sti", 0), rc::kOk);
    TBitmap picture;
    picture.SetPixelFormat(TPixelFormat::pf24bit);
    picture.SetSize(2, 2);
    ASSERT_EQ(TStiEditor(sti).AddPage(picture, "pages003.bmp", 0, 0, 0, -1, -1, -1),
              rc::kOk);  // replaces an opened page
    ASSERT_EQ(TStiEditor(sti).DeletePage("pages005.bmp"), rc::kOk);
    ASSERT_EQ(TStiEditor(sti).AddPage(picture, "", 0, 0, 0, -1, -1, -1), rc::kOk);
    const TStiRecord copy = *sti.Page(0);  // a copy holds its own bytes
    ASSERT_EQ(sti.LoadPages(), rc::kOk);   // the pages again, after the ones there
    ASSERT_EQ(sti.Pages().Count(), 12 + 12);
    EXPECT_EQ(sti.Pages()[2], "pages002.bmp");
    EXPECT_EQ(sti.Pages()[3], "pages003.bmp");
    EXPECT_EQ(sti.Pages()[5], "pages006.bmp");
    EXPECT_EQ(sti.Pages()[11], "");
    EXPECT_EQ(sti.Pages()[12 + 5], "pages005.bmp");
    EXPECT_EQ(sti.Page(3)->Width, 2);
    EXPECT_EQ(sti.Page(12 + 3)->Data, file.pages[3].data);
    EXPECT_EQ(sti.Page(5)->Data, file.pages[6].data);
    ASSERT_EQ(sti.Open(dir / "pages.sti", 0), rc::kOk);  // frees all of it
    EXPECT_EQ(copy.Data, file.pages[0].data);
    EXPECT_EQ(sti.Pages().Count(), 12);
}

}  // namespace

// The fast paths against straightforward versions: whole-picture colour
// matching against a scan of the 256 entries per pixel, the name index
// against the list's own search, the library listing against one made from
// the file's bytes.
#include <gtest/gtest.h>

#include <random>

#include "core/edit_support.h"
#include "formats/Slf.h"
#include "formats/Sti.h"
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
        sti.MatchPixels(picture, indices);
        ASSERT_EQ(indices.size(), colours.size()) << c.name;
        int wrong = 0;
        for (std::size_t k = 0; k < colours.size(); ++k) wrong += indices[k] != ScanNearest(sti, colours[k]);
        EXPECT_EQ(wrong, 0) << c.name;
        std::uint8_t bgr[3] = {std::uint8_t(colours[0] >> 16), std::uint8_t(colours[0] >> 8), std::uint8_t(colours[0])};
        EXPECT_EQ(sti.FindNearestColor(bgr), ScanNearest(sti, colours[0])) << c.name;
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
    const std::string rule(79, '-');
    std::string out = pad("Name", 50) + "Size\n" + rule + "\n";
    const std::int32_t count =
        static_cast<std::int32_t>(file[512] | file[513] << 8 | file[514] << 16 | file[515] << 24);
    for (std::int32_t i = 0; i < count; ++i) {
        const std::size_t at = file.size() - static_cast<std::size_t>(count - i) * 280;
        const std::uint32_t length =
            file[at + 260] | file[at + 261] << 8 | file[at + 262] << 16 | std::uint32_t(file[at + 263]) << 24;
        out += pad(text(256, 256) + text(at, 256), 50) + pad(std::to_string(length), 10) + "\n";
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
        ASSERT_EQ(slf.Open(dir / "lib.slf", 0), 0);
        EXPECT_EQ(slf.ListText(), ListingOf(file)) << "prefix of " << prefix.size();
        // The names read one by one are the listed ones.
        ASSERT_EQ(slf.Entries.Count(), 300);
        EXPECT_EQ(slf.Entries[6], prefix + std::string(256, 'z'));
        EXPECT_EQ(slf.Entries[5], prefix);
    }
}

TEST(Equivalence, RealLibraryListingEqualsOneMadeFromTheBytes) {
    const std::string dir = fx::RealDataDir();
    if (dir.empty()) GTEST_SKIP() << "no real data";
    TSlf slf;
    ASSERT_EQ(slf.Open(dir + "/custom.slf", 0), 0);
    EXPECT_EQ(slf.ListText(), ListingOf(fx::ReadFile(dir + "/custom.slf")));
}

}  // namespace

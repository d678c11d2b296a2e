// velmora-cli against small files whose claims their bytes cannot back: each
// command is refused with a message naming the file and the limit, writes
// nothing, and stays small in memory - measured as the peak of the program's
// own process. --no-limits lifts the output limits for real files beyond
// them.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "core/sti_support.h"
#include "formats/Results.h"
#include "support/Child.h"
#include "support/Cli.h"
#include "support/Fixtures.h"

namespace {

namespace fs = std::filesystem;
using fx::Bytes;

// Far below what the claims would take (hundreds of MB to GB).
constexpr long kPeakAllowanceKb = 64 * 1024;

// 64 bytes: a 16-bit picture claiming 16384 x 16384 pixels and holding none.
Bytes TrueColour64Bytes() { return fx::TrueColorSti(16384, 16384, {}); }

// The real 8,816-byte image with its page count raised: the page table then
// runs on into the page data.
Bytes DamagedRealImage() {
    const std::string dir = fx::RealDataDir();
    if (dir.empty()) return {};
    Bytes b = fx::ReadFile(dir + "/loadscreentab.sti");
    if (b.size() != 8816) return {};
    fx::Put16(b, 28, 500);
    return b;
}

// Three sound pages of 2400 x 2400 see-through pixels that share one copy
// of their data (each row 18 runs of 127, one of 113 and a literal pixel):
// each within what its data describe, together beyond what the file's
// 51,280 bytes may write.
Bytes ThreeEmptyLargePages() {
    Bytes rows;
    for (int y = 0; y < 2400; ++y) {
        rows.insert(rows.end(), 18, 0xFF);
        rows.insert(rows.end(), {0x80 + 113, 1, 0});
    }
    fx::Sti s;
    s.pages = {fx::Page{2400, 2400, 0, 0, rows}, fx::Page{2400, 2400, 0, 0, {}}, fx::Page{2400, 2400, 0, 0, {}}};
    Bytes b = s.Build();
    for (int page : {1, 2}) {
        stitest::PutEntry32(b, page, 0, 0);
        stitest::PutEntry32(b, page, 4, static_cast<std::uint32_t>(rows.size()));
    }
    return b;
}

// Two pages, the first claiming 32767 x 32767 pixels of its 10 bytes.
Bytes HugeIndexedPage() {
    Bytes b = stitest::TwoPages();
    stitest::PutEntry16(b, 0, 12, 32767);
    stitest::PutEntry16(b, 0, 14, 32767);
    return b;
}

// A library of 200 KB whose 300 entries each span the whole file.
Bytes OverlappingLibrary() {
    std::vector<fx::SlfEntry> entries;
    for (int i = 0; i < 300; ++i) entries.push_back({"e" + std::to_string(i), {}});
    entries[0].data.assign(200000, 7);
    Bytes b = fx::Slf("", entries);
    for (int i = 0; i < 300; ++i) {
        const std::size_t at = b.size() - 280 * (300 - static_cast<std::size_t>(i));
        fx::Put32(b, at + 256, 0);
        fx::Put32(b, at + 260, static_cast<std::uint32_t>(b.size()));
    }
    return b;
}

struct LimitCase {
    const char* name;
    Bytes (*bytes)();
    const char* file;
    std::vector<std::string> args;  // after the program; FILE and OUT stand for the paths
    rc status;
    const char* says;  // a piece of the message, after "velmora-cli: FILE: "
};

std::ostream& operator<<(std::ostream& os, const LimitCase& c) { return os << c.name; }

class CliLimits : public ::testing::TestWithParam<LimitCase> {};

TEST_P(CliLimits, RefusesSmallAndWritesNothing) {
    const LimitCase& c = GetParam();
    const Bytes bytes = c.bytes();
    if (bytes.empty()) GTEST_SKIP() << "no real files here";
    fx::TempDir dir;
    const std::string file = dir / c.file;
    fx::WriteFile(file, bytes);
    fs::create_directory(dir / "out");
    std::vector<std::string> argv{VELMORA_CLI};
    for (const std::string& a : c.args) argv.push_back(a == "FILE" ? file : a == "OUT" ? dir / "out" : a);
    const std::string err = dir / "err.txt";
    // The child's peak counts the resident memory this process had when it
    // forked (the kernel carries it across exec), so only the growth beyond
    // that is the program's own.
    const long before = fx::CurrentRssKb();
    const fx::ChildOutcome o = fx::RunChild([&](std::string&) { return fx::Exec(argv, err); });
    EXPECT_EQ(ResultOfExitStatus(o.status), c.status) << fx::ReadText(err);
    const std::string message = fx::ReadText(err);
    EXPECT_EQ(message.rfind("velmora-cli: " + file + ": ", 0), 0u) << message;
    EXPECT_NE(message.find(c.says), std::string::npos) << message;
    EXPECT_TRUE(fs::is_empty(dir / "out")) << "something was written";
    EXPECT_EQ(fx::ReadFile(file), bytes) << "the file was changed";
    EXPECT_LT(o.maxRssKb - before, kPeakAllowanceKb)
        << "peak " << o.maxRssKb << " kB, " << before << " kB at the start";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliLimits,
    ::testing::Values(LimitCase{"TrueColourListed",
                                TrueColour64Bytes,
                                "t.sti",
                                {"list", "FILE"},
                                rc::kNotSti,
                                "claims 16384 x 16384 pixels, more than its 0 bytes"},
                      LimitCase{"TrueColourExtracted",
                                TrueColour64Bytes,
                                "t.sti",
                                {"extract", "FILE", "-C", "OUT"},
                                rc::kNotSti,
                                "16777216 pixels"},
                      LimitCase{"TrueColourSheet",
                                TrueColour64Bytes,
                                "t.sti",
                                {"sheet", "FILE", "OUT/s.bmp"},
                                rc::kNotSti,
                                "16777216 pixels"},
                      LimitCase{"DamagedRealImageExtracted",
                                DamagedRealImage,
                                "d.sti",
                                {"extract", "FILE", "-C", "OUT"},
                                rc::kNotSti,
                                "16777216 pixels"},
                      LimitCase{"DamagedRealImageSheet",
                                DamagedRealImage,
                                "d.sti",
                                {"sheet", "FILE", "OUT/s.bmp"},
                                rc::kNotSti,
                                "16777216 pixels"},
                      // An edit names the claim refused, as info does.
                      LimitCase{"TrueColourDeletedFrom",
                                TrueColour64Bytes,
                                "t.sti",
                                {"delete", "FILE", "t000.bmp"},
                                rc::kNotSti,
                                "claims 16384 x 16384 pixels, more than its 0 bytes"},
                      LimitCase{"HugePageAddedTo",
                                HugeIndexedPage,
                                "h.sti",
                                {"add", "FILE"},
                                rc::kNotSti,
                                "page 0 claims 32767 x 32767 pixels, more than its 10 bytes"},
                      LimitCase{"HugePageDeletedFrom",
                                HugeIndexedPage,
                                "h.sti",
                                {"delete", "FILE", "h001.bmp"},
                                rc::kNotSti,
                                "page 0 claims 32767 x 32767 pixels, more than its 10 bytes"},
                      LimitCase{"DamagedRealImageDeletedFrom",
                                DamagedRealImage,
                                "d.sti",
                                {"delete", "FILE", "d000.bmp"},
                                rc::kNotSti,
                                "16777216 pixels"},
                      LimitCase{"PagesBeyondTheOutputLimit",
                                ThreeEmptyLargePages,
                                "p.sti",
                                {"extract", "FILE", "-C", "OUT"},
                                rc::kNotSti,
                                "the pages named would take 17280000 pixels, more than the limit of 16777216"},
                      LimitCase{"EntriesBeyondTheOutputLimit",
                                OverlappingLibrary,
                                "lib.slf",
                                {"extract", "FILE", "-C", "OUT"},
                                rc::kNotLibrary,
                                "more than the limit of 67108864 bytes"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CliLimits, NoLimitsWritesThePagesAllTheSame) {
    fx::TempDir dir;
    fx::WriteFile(dir / "p.sti", ThreeEmptyLargePages());
    const fx::CliOutcome o = fx::RunCli({"extract", dir / "p.sti", "--no-limits", "-C", dir / "out"});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(std::set<std::string>({"p000.bmp", "p001.bmp", "p002.bmp"}), [&] {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(dir / "out")) names.insert(e.path().filename().string());
        return names;
    }());
    EXPECT_EQ(fs::file_size(dir / "out/p002.bmp"), 54u + 2400u * 2400u * 3u);
}

}  // namespace

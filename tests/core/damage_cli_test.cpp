// velmora-cli on damaged images and libraries: extract writes the sound
// pages, names each damaged one and writes no file for it, and ends with a
// result of its own; list marks the damaged pages; an image claiming more
// pages than it holds says so; a library counting fewer than 0 entries is
// refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "core/sti_support.h"
#include "formats/Results.h"
#include "support/Cli.h"
#include "support/Fixtures.h"

namespace {

namespace fs = std::filesystem;
using fx::Bytes;
using fx::RunCli;

std::set<std::string> FilesIn(const std::string& dir) {
    std::set<std::string> names;
    if (!fs::is_directory(dir)) return names;
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
}

// Three pattern pages.
Bytes ThreePages() {
    return stitest::Build({stitest::PatternPage(5, 3), stitest::PatternPage(7, 4), stitest::PatternPage(6, 2)});
}

// The byte where page `page`'s data begin in a file made by stitest::Build.
std::size_t DataStart(const Bytes& file, int page) {
    const std::size_t count = file[28] | file[29] << 8;
    const std::size_t entry = 832 + 16 * std::size_t(page);
    return 832 + 16 * count + (file[entry] | file[entry + 1] << 8 | file[entry + 2] << 16);
}

struct DamagedImage {
    const char* name;
    std::function<Bytes()> sound;               // the image before the damage ("" bytes: skipped)
    std::function<Bytes(const Bytes&)> damage;  // the damaged copy
    int pages = 3;                              // pages the image has
    std::set<int> damaged;                      // the pages extract leaves out
    const char* says;                           // in the line naming the first of them
};

std::ostream& operator<<(std::ostream& os, const DamagedImage& c) { return os << c.name; }

Bytes RealImage() {
    const std::string dir = fx::RealDataDir();
    return dir.empty() ? Bytes{} : fx::ReadFile(dir + "/save-load-addons.sti");
}

const DamagedImage kDamagedImages[] = {
    {.name = "CutInsidePage1",
     .sound = ThreePages,
     .damage = [](const Bytes& b) { return Bytes(b.begin(), b.begin() + std::ptrdiff_t(DataStart(b, 1) + 3)); },
     .damaged = {1, 2},
     .says = "reach past the end of the file"},
    {.name = "RunPastTheWidth",
     .sound = ThreePages,
     .damage =
         [](Bytes b) {
             b[DataStart(b, 1)] = 0x80 + 9;  // page 1's first row begins with 9 of its 7 pixels
             return b;
         },
     .damaged = {1},
     .says = "past the page's width of 7"},
    // A real image cut short, as a broken download leaves it.
    {.name = "RealImageCutShort",
     .sound = RealImage,
     .damage = [](const Bytes& b) { return Bytes(b.begin(), b.begin() + 20000); },
     .pages = 5,
     .damaged = {1, 2, 3, 4},
     .says = "reach past the end of the file"},
};

class DamagedExtractTest : public ::testing::TestWithParam<DamagedImage> {};

TEST_P(DamagedExtractTest, SoundPagesAreWrittenAndDamagedOnesNamed) {
    const DamagedImage& c = GetParam();
    const Bytes sound = c.sound();
    if (sound.empty()) GTEST_SKIP() << "no real data";
    fx::TempDir dir;
    fx::WriteFile(dir / "sound.sti", sound);
    fx::WriteFile(dir / "hurt.sti", c.damage(sound));
    ASSERT_EQ(RunCli({"extract", dir / "sound.sti", "-C", dir / "whole"}).status, 0);
    for (const bool png : {false, true}) {
        SCOPED_TRACE(png ? "png" : "bmp");
        const std::string out = dir / (png ? "png" : "bmp");
        std::vector<std::string> args = {"extract", dir / "hurt.sti", "-C", out};
        if (png) args.push_back("--png");
        const fx::CliOutcome o = RunCli(args);
        EXPECT_EQ(o.Result(), rc::kDamagedPage) << o.err;
        const std::string ext = png ? ".png" : ".bmp";
        std::set<std::string> expected;
        for (int page = 0; page < c.pages; ++page) {
            const std::string name = "hurt00" + std::to_string(page);
            if (c.damaged.contains(page)) {
                EXPECT_NE(o.err.find("page " + name + ".bmp is damaged"), std::string::npos) << o.err;
                continue;
            }
            expected.insert(name + ext);
            // The sound pages come out as from the sound image.
            if (!png) {
                EXPECT_EQ(fx::ReadFile(out + "/" + name + ext),
                          fx::ReadFile(dir / ("whole/sound00" + std::to_string(page) + ext)))
                    << name;
            }
        }
        EXPECT_EQ(FilesIn(out), expected);
        EXPECT_NE(o.err.find(c.says), std::string::npos) << o.err;
    }
    // list marks exactly the damaged pages' rows, with the same reason.
    const fx::CliOutcome list = RunCli({"list", dir / "hurt.sti"});
    EXPECT_EQ(list.status, 0) << list.err;
    for (int page = 0; page < c.pages; ++page) {
        const std::string name = "hurt00" + std::to_string(page) + ".bmp";
        const std::size_t at = list.out.find(name);
        ASSERT_NE(at, std::string::npos) << list.out;
        const std::string row = list.out.substr(at, list.out.find('\n', at) - at);
        EXPECT_EQ(row.find("damaged: ") != std::string::npos, c.damaged.contains(page)) << row;
    }
    EXPECT_NE(list.out.find(c.says), std::string::npos) << list.out;
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedExtractTest, ::testing::ValuesIn(kDamagedImages),
                         [](const auto& info) { return std::string(info.param.name); });

// A header that claims more pages than the file holds entries of: the
// pages there are listed and extracted, and a line names the claim.
TEST(DamagedImageCli, ClaimOfMorePagesIsNamed) {
    fx::TempDir dir;
    fx::Sti file;
    file.pages = {stitest::PatternPage(3, 2), stitest::PatternPage(2, 2)};
    Bytes b = file.Build();
    // Room for two entries only: the claim reaches past the end of the file.
    fx::Put16(b, 28, 32767);
    fx::WriteFile(dir / "claim.sti", b);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"list", dir / "claim.sti"}, {"extract", dir / "claim.sti", "-C", dir / "out"}}) {
        const fx::CliOutcome o = RunCli(args);
        EXPECT_NE(o.err.find("the header claims 32767 pages, but the file holds the entries of "), std::string::npos)
            << args[0] << ": " << o.err;
        EXPECT_NE(o.status, -1);
    }
    // Sound images say nothing of the kind.
    fx::WriteFile(dir / "fine.sti", file.Build());
    EXPECT_EQ(RunCli({"list", dir / "fine.sti"}).err, "");
}

// A library whose header counts fewer than 0 entries is refused by list
// and extract, nothing written; one of 0 entries lists as empty.
TEST(DamagedLibraryCli, NegativeEntryCountIsRefused) {
    fx::TempDir dir;
    fx::WriteFile(dir / "neg.slf", fx::Slf("data\\", {{"a.txt", {'a'}}}, -5));
    const fx::CliOutcome list = RunCli({"list", dir / "neg.slf"});
    EXPECT_EQ(list.Result(), rc::kNegativeEntryCount) << list.err;
    EXPECT_NE(list.err.find("its header counts -5 entries"), std::string::npos) << list.err;
    EXPECT_EQ(list.out, "");
    const fx::CliOutcome extract = RunCli({"extract", dir / "neg.slf", "-C", dir / "out"});
    EXPECT_EQ(extract.Result(), rc::kNegativeEntryCount) << extract.err;
    EXPECT_TRUE(FilesIn(dir / "out").empty());

    fx::WriteFile(dir / "none.slf", fx::Slf("data\\", {}, 0));
    EXPECT_EQ(RunCli({"list", dir / "none.slf"}).status, 0);
}

}  // namespace

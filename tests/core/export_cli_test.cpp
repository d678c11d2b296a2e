// velmora-cli export: the pages of many images, compared file by file with
// what extract writes for each image; failures that leave the other images
// alone; the output limit over the whole run; folders that would collide.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/sti_support.h"
#include "formats/Results.h"
#include "formats/Slf.h"
#include "support/Cli.h"
#include "support/Fixtures.h"

namespace {

namespace fs = std::filesystem;
using fx::Bytes;
using fx::RunCli;

// Every file below `dir`, by its path relative to `dir`, with its bytes.
std::map<std::string, Bytes> Tree(const std::string& dir) {
    std::map<std::string, Bytes> files;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file()) files[fs::relative(e.path(), dir).string()] = fx::ReadFile(e.path().string());
    return files;
}

// Many pages of assorted sizes: enough that several workers share them.
Bytes ManyPages() {
    std::vector<fx::Page> pages;
    for (int i = 0; i < 700; ++i)
        pages.push_back(stitest::PatternPage(static_cast<std::int16_t>(1 + i % 37),
                                             static_cast<std::int16_t>(1 + i % 11),
                                             static_cast<std::int16_t>(i % 5 - 2), static_cast<std::int16_t>(i % 3)));
    return stitest::Build(pages);
}

// The inputs: a folder with an image at its top, one deep below it and a
// 16-bit picture, a file that is no image, and a library whose STI entries
// lie in its own folders (below the library's path, as extract of the
// library unpacks them).
struct TInputs {
    fx::TempDir dir;
    TInputs() {
        fs::create_directories(dir / "in/sub/deep");
        fx::WriteFile(dir / "in/two.sti", stitest::TwoPages());
        fx::WriteFile(dir / "in/sub/deep/many.STI", ManyPages());
        fx::WriteFile(dir / "in/sub/picture.sti", fx::TrueColorSti(3, 2, {0xF800, 0x07C0, 0x001F, 0, 1, 2}));
        fx::WriteFile(dir / "in/notes.txt", Bytes(10, 'x'));
        Bytes library = fx::Slf("data\\", {{"gfx\\tiles\\pattern.sti", stitest::Build({stitest::PatternPage(200, 9)})},
                                           {"readme.txt", Bytes(5, 'r')},
                                           {"one.sti", stitest::Build({fx::SolidPage(4, 4, 9)})},
                                           {"stale.sti", stitest::Build({fx::SolidPage(2, 2, 3)})}});
        // The last entry is an old copy (state byte 264 of its index record):
        // extract of the library leaves it out, and so does export.
        library[library.size() - 280 + 264] = kSlfOld;
        fx::WriteFile(dir / "lib.slf", library);
    }
};

// What extract (and, with --png, sheet --json NAME.sheet.json without the
// sheet's record) writes for each image, in the folders export uses.
std::map<std::string, Bytes> Expected(const TInputs& in, bool png) {
    const std::string ref = in.dir / ("ref" + std::string(png ? "-png" : ""));
    struct TImage {
        std::string source, folder;
    };
    const TImage images[] = {
        {in.dir / "in/two.sti", "two"},
        {in.dir / "in/sub/deep/many.STI", "sub/deep/many"},
        {in.dir / "in/sub/picture.sti", "sub/picture"},
        {in.dir / "lib.slf:gfx\\tiles\\pattern.sti", "lib/data/gfx/tiles/pattern"},
        {in.dir / "lib.slf:one.sti", "lib/data/one"},
    };
    for (const TImage& image : images) {
        const std::string folder = ref + "/" + image.folder;
        std::vector<std::string> args = {"extract", image.source, "-C", folder};
        if (png) args.push_back("--png");
        const fx::CliOutcome o = RunCli(args);
        EXPECT_EQ(o.status, 0) << image.source << ": " << o.err;
        if (!png) continue;
        const std::string stem = fs::path(image.folder).filename().string();
        const fx::CliOutcome s = RunCli({"sheet", image.source, "--png", folder + "/" + stem + ".sheet.png", "--json",
                                         folder + "/" + stem + ".sheet.json"});
        EXPECT_EQ(s.status, 0) << image.source << ": " << s.err;
        fs::remove(folder + "/" + stem + ".sheet.png");
        // Export writes no sheet, so its JSON has no record of the sheet's
        // pixels; the rest is the same, byte for byte.
        const std::string json = folder + "/" + stem + ".sheet.json";
        nlohmann::ordered_json doc = nlohmann::ordered_json::parse(fx::ReadText(json));
        EXPECT_TRUE(doc["meta"].contains("pixels")) << json;
        doc["meta"].erase("pixels");
        fx::WriteText(json, doc.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n");
    }
    return Tree(ref);
}

TEST(ExportCli, WritesWhatExtractWritesForEachImage) {
    const TInputs in;
    for (const bool png : {false, true}) {
        const std::map<std::string, Bytes> expected = Expected(in, png);
        ASSERT_GT(expected.size(), 700u);
        for (const char* jobs : {"1", "4", "16"}) {
            const std::string out = in.dir / ("out-" + std::string(png ? "png-" : "bmp-") + jobs);
            std::vector<std::string> args = {"export", "-j", jobs, "-C", out, in.dir / "in", in.dir / "lib.slf"};
            if (png) args.push_back("--png");
            const fx::CliOutcome o = RunCli(args);
            ASSERT_EQ(o.status, 0) << o.err;
            // Not a terminal: one summary line.
            EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
            EXPECT_NE(o.err.find("5 images"), std::string::npos) << o.err;
            const std::map<std::string, Bytes> got = Tree(out);
            for (const auto& [name, bytes] : got) EXPECT_TRUE(expected.contains(name)) << name << " is extra";
            for (const auto& [name, bytes] : expected) {
                const auto it = got.find(name);
                ASSERT_NE(it, got.end()) << name << " missing (png " << png << ", -j " << jobs << ")";
                EXPECT_TRUE(it->second == bytes) << name << " differs (png " << png << ", -j " << jobs << ")";
            }
        }
    }
}

// A damaged image is reported with its path and its result code becomes
// the exit status; the images before and after it are exported.
TEST(ExportCli, AFailedImageLeavesTheOthers) {
    fx::TempDir dir;
    fs::create_directories(dir / "in");
    fx::WriteFile(dir / "in/a.sti", stitest::TwoPages());
    fx::WriteFile(dir / "in/b.sti", Bytes(50, 'S'));
    fx::WriteFile(dir / "in/c.sti", stitest::TwoPages());
    const fx::CliOutcome o = RunCli({"export", "-C", dir / "out", dir / "in", dir / "missing.sti"});
    EXPECT_EQ(o.Result(), rc::kNotSti) << o.err;
    EXPECT_NE(o.err.find(dir / "in/b.sti"), std::string::npos) << o.err;
    EXPECT_NE(o.err.find(dir / "missing.sti"), std::string::npos) << o.err;
    EXPECT_TRUE(fs::exists(dir / "out/a/a000.bmp"));
    EXPECT_TRUE(fs::exists(dir / "out/c/c001.bmp"));
    EXPECT_FALSE(fs::exists(dir / "out/b"));
}

// Each image may pass extract's limit and the run still be refused past
// the limit of all the images' bytes together: the floor of 16 M pixels is
// not taken once for every file.
TEST(ExportCli, OutputLimitHoldsForTheWholeRun) {
    fx::TempDir dir;
    // 2900 x 2900 pixels (8.4 M, below the floor) claimed by a few bytes.
    const Bytes large = stitest::Build({fx::Page{2900, 2900, 0, 0, {0x81, 0}}});
    fs::create_directories(dir / "in");
    fx::WriteFile(dir / "in/a.sti", large);
    fx::WriteFile(dir / "in/b.sti", large);
    // Each image alone is within extract's limit (its page, claiming more
    // than its two bytes hold, is named damaged, not refused by the limit).
    const fx::CliOutcome single = RunCli({"extract", dir / "in/b.sti", "-C", dir / "single"});
    ASSERT_EQ(single.Result(), rc::kDamagedPage) << single.err;
    ASSERT_EQ(single.err.find("--no-limits"), std::string::npos) << single.err;

    const fx::CliOutcome o = RunCli({"export", "-j", "1", "-C", dir / "out", dir / "in"});
    EXPECT_EQ(o.Result(), rc::kNotSti) << o.err;
    EXPECT_TRUE(fs::exists(dir / "out/a/a.bmp"));
    EXPECT_FALSE(fs::exists(dir / "out/b/b.bmp"));
    EXPECT_NE(o.err.find("--no-limits"), std::string::npos) << o.err;
}

TEST(ExportCli, ImagesThatWouldShareAFolderAreRefused) {
    fx::TempDir dir;
    fs::create_directories(dir / "x");
    fs::create_directories(dir / "y");
    fx::WriteFile(dir / "x/same.sti", stitest::Build({fx::SolidPage(2, 2, 5)}));
    fx::WriteFile(dir / "y/same.sti", stitest::Build({fx::SolidPage(3, 3, 6)}));
    const fx::CliOutcome o = RunCli({"export", "-C", dir / "out", dir / "x/same.sti", dir / "y/same.sti"});
    EXPECT_EQ(o.Result(), rc::kCannotCreateOutput) << o.err;
    EXPECT_NE(o.err.find(dir / "y/same.sti"), std::string::npos) << o.err;
    EXPECT_EQ(fx::ReadFile(dir / "out/same/same.bmp"), [&] {
        RunCli({"extract", dir / "x/same.sti", "-C", dir / "ref"});
        return fx::ReadFile(dir / "ref/same.bmp");
    }());
}

TEST(ExportCli, CommandLinesThatCannotBeUsed) {
    fx::TempDir dir;
    fx::WriteFile(dir / "a.sti", stitest::TwoPages());
    struct TCase {
        const char* name;
        std::vector<std::string> args;
    };
    const TCase cases[] = {
        {"NoFolder", {"export", dir / "a.sti"}},
        {"NoPath", {"export", "-C", dir / "out"}},
        {"NoJobs", {"export", "-C", dir / "out", dir / "a.sti", "-j"}},
        {"ZeroJobs", {"export", "-j", "0", "-C", dir / "out", dir / "a.sti"}},
        {"JobsNotANumber", {"export", "-j", "all", "-C", dir / "out", dir / "a.sti"}},
        {"UnknownOption", {"export", "--fast", "-C", dir / "out", dir / "a.sti"}},
    };
    for (const TCase& c : cases) {
        const fx::CliOutcome o = RunCli(c.args);
        EXPECT_EQ(o.status, 64) << c.name << ": " << o.err;
        EXPECT_FALSE(fs::exists(dir / "out")) << c.name;
    }
}

}  // namespace

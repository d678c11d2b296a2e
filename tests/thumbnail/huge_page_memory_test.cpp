// Huge pages that their files truly describe (a 2 MB file of 16,000 x
// 16,000 pixels) are thumbnailed and extracted within 100 MB: the real
// programs run as a file manager or a user runs them, and their peak
// resident memory is read from the system (wait4's rusage of the child).
// A forked child starts with the test's own memory counted in its peak,
// which is far below the bound.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/Fixtures.h"

namespace {

namespace fs = std::filesystem;
#if !defined(__SANITIZE_ADDRESS__)
constexpr long kBoundKb = 100 * 1024;
#else
// The address sanitizer's own memory and its quarantine are resident too:
// the bound is not checked in that build (the programs still run).
constexpr long kBoundKb = 1L << 40;
#endif

// One indexed page of width x height: every row 127-pixel see-through
// runs, a shorter one and one literal pixel of an index that changes with
// the row; the smallest data that describe the pixels exactly.
fx::Page HugeRows(int width, int height) {
    fx::Bytes rows;
    for (int y = 0; y < height; ++y) {
        int left = width - 1;
        for (; left >= 127; left -= 127) rows.push_back(0xFF);
        if (left > 0) rows.push_back(static_cast<std::uint8_t>(0x80 + left));
        rows.insert(rows.end(), {1, static_cast<std::uint8_t>(1 + y % 200)});
    }
    return fx::Page{static_cast<std::int16_t>(width), static_cast<std::int16_t>(height), 0, 0, rows};
}
fx::Bytes HugePage(int width, int height) {
    fx::Sti sti;
    sti.pages = {HugeRows(width, height)};
    return sti.Build();
}

// 70 pages, enough for extract's pipeline, of which page 30 is huge.
fx::Bytes ManyPagesOneHuge(int width, int height) {
    fx::Sti sti;
    for (int i = 0; i < 70; ++i)
        sti.pages.push_back(i == 30 ? HugeRows(width, height)
                                    : fx::Page{3, 1, 0, 0, {3, 1, static_cast<std::uint8_t>(i), 2}});
    return sti.Build();
}

struct TRun {
    int status = -1;
    long maxRssKb = 0;
};

// Runs argv with `environment` added, waiting for it.
TRun RunProgram(const std::vector<std::string>& argv, const std::vector<std::string>& environment = {}) {
    TRun run;
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0) return run;
    if (pid == 0) {
        for (const std::string& e : environment) putenv(const_cast<char*>(e.c_str()));
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) dup2(null, STDOUT_FILENO);
        execv(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) return run;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.maxRssKb = usage.ru_maxrss;
    return run;
}

// The width and height in a PNG file's header.
std::pair<int, int> PngSize(const std::string& path) {
    const fx::Bytes b = fx::ReadFile(path);
    if (b.size() < 24) return {0, 0};
    auto be32 = [&](std::size_t at) { return int(b[at] << 24 | b[at + 1] << 16 | b[at + 2] << 8 | b[at + 3]); };
    return {be32(16), be32(20)};
}

class HugePageMemory : public ::testing::Test {
protected:
    fx::TempDir dir;
};

TEST_F(HugePageMemory, ThumbnailerReducesAsItDecodes) {
    fx::WriteFile(dir / "huge.sti", HugePage(16000, 16000));
    const TRun run = RunProgram({VELMORA_THUMBNAILER, "-s", "256", dir / "huge.sti", dir / "huge.png"});
    ASSERT_EQ(run.status, 0);
    EXPECT_EQ(PngSize(dir / "huge.png"), std::make_pair(256, 256));
    EXPECT_LT(run.maxRssKb, kBoundKb) << "peak " << run.maxRssKb << " kB";
}

TEST_F(HugePageMemory, PixbufLoaderIsToldTheSizeWanted) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "a loader built with the address sanitizer cannot be loaded by a program built without it";
#endif
    const std::string tool = "/usr/bin/gdk-pixbuf-thumbnailer";
    if (!fs::exists(tool) || !fs::exists(VELMORA_QUERY_LOADERS)) GTEST_SKIP() << "no gdk-pixbuf-thumbnailer";
    // A loader cache that names our loader alone.
    const std::string cache = dir / "loaders.cache";
    const std::string query = std::string(VELMORA_QUERY_LOADERS) + " " + VELMORA_PIXBUF_LOADER + " > " + cache;
    ASSERT_EQ(std::system(query.c_str()), 0);
    // GdkPixbuf picks the loader by the file's MIME type: the program's type
    // in a MIME database of its own, whether the package is installed or not.
    const std::string share = dir / "share";
    fs::create_directories(share + "/mime/packages");
    fs::copy_file(std::string(VELMORA_SOURCE_DIR) + "/data/velmora-mime.xml", share + "/mime/packages/velmora.xml");
    if (std::system(("update-mime-database " + share + "/mime > /dev/null 2>&1").c_str()) != 0)
        GTEST_SKIP() << "no update-mime-database";
    fx::WriteFile(dir / "huge.sti", HugePage(16000, 16000));
    const TRun run = RunProgram({tool, "-s", "256", dir / "huge.sti", dir / "huge.png"},
                                {"GDK_PIXBUF_MODULE_FILE=" + cache, "XDG_DATA_DIRS=" + share + ":/usr/share",
                                 "XDG_DATA_HOME=" + std::string(dir / "home")});
    ASSERT_EQ(run.status, 0);
    EXPECT_EQ(PngSize(dir / "huge.png"), std::make_pair(256, 256));
    EXPECT_LT(run.maxRssKb, kBoundKb) << "peak " << run.maxRssKb << " kB";
}

TEST_F(HugePageMemory, ExtractWritesRowsAsTheyAreDecoded) {
    // 8,000 x 8,000: a BMP of 192 MB, written without holding it.
    fx::WriteFile(dir / "big.sti", HugePage(8000, 8000));
    const TRun run = RunProgram({VELMORA_CLI, "extract", dir / "big.sti", "-C", dir / "out"});
    ASSERT_EQ(run.status, 0);
    EXPECT_EQ(fs::file_size(dir / "out/big.bmp"), 54u + 8000u * 8000u * 3u);
    EXPECT_LT(run.maxRssKb, kBoundKb) << "peak " << run.maxRssKb << " kB";
    // Its last pixel of row 0 (the file's last row) is the literal run's index 1.
    std::ifstream f(dir / "out/big.bmp", std::ios::binary);
    f.seekg(54 + std::streamoff(7999) * 8000 * 3 + 7999 * 3);
    char bgr[3] = {};
    f.read(bgr, 3);
    const std::uint32_t colour = std::uint32_t(std::uint8_t(bgr[2])) | std::uint32_t(std::uint8_t(bgr[1])) << 8 |
                                 std::uint32_t(std::uint8_t(bgr[0])) << 16;
    EXPECT_EQ(colour, fx::DefaultPaletteColour(1));
}

TEST_F(HugePageMemory, ExtractPngWritesStripesAsTheRowsAreDecoded) {
    fx::WriteFile(dir / "huge.sti", HugePage(16000, 16000));
    const TRun run = RunProgram({VELMORA_CLI, "extract", "--png", dir / "huge.sti", "-C", dir / "out"});
    ASSERT_EQ(run.status, 0);
    EXPECT_EQ(PngSize(dir / "out/huge.png"), std::make_pair(16000, 16000));
    EXPECT_LT(run.maxRssKb, kBoundKb) << "peak " << run.maxRssKb << " kB";
}

// Among 64 pages and more, extract encodes pages on one thread while
// another writes them: a huge page among them is written as it is alone.
TEST_F(HugePageMemory, ExtractOfManyPagesStreamsTheHugeOne) {
    struct TCase {
        const char* name;
        int side;  // of the huge page
        std::vector<std::string> options;
        const char* file;  // of the huge page
    };
    // A BMP of 8,000 x 8,000 (192 MB on disk); a PNG of 16,000 x 16,000.
    const TCase cases[] = {{"bmp", 8000, {}, "many030.bmp"}, {"png", 16000, {"--png"}, "many030.png"}};
    for (const TCase& c : cases) {
        const std::string out = dir / (std::string("out-") + c.name);
        fx::WriteFile(dir / "many.sti", ManyPagesOneHuge(c.side, c.side));
        std::vector<std::string> argv{VELMORA_CLI, "extract"};
        argv.insert(argv.end(), c.options.begin(), c.options.end());
        argv.insert(argv.end(), {dir / "many.sti", "-C", out});
        const TRun run = RunProgram(argv);
        ASSERT_EQ(run.status, 0) << c.name;
        EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 70) << c.name;
        if (std::string(c.name) == "png")
            EXPECT_EQ(PngSize(out + "/" + c.file), std::make_pair(c.side, c.side));
        else
            EXPECT_EQ(fs::file_size(out + "/" + c.file), 54u + std::uint64_t(c.side) * c.side * 3u);
        EXPECT_LT(run.maxRssKb, kBoundKb) << c.name << ": peak " << run.maxRssKb << " kB";
        fs::remove_all(out);
    }
}

}  // namespace

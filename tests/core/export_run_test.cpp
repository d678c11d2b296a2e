// velmora-cli export as a long run: its memory does not grow with the
// number of images, SIGINT and SIGTERM stop it between pages with 128 + the
// signal, and names in a folder that are no plain files are named and
// counted.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "core/sti_support.h"
#include "formats/Results.h"
#include "support/Cli.h"
#include "support/Fixtures.h"

namespace {

namespace fs = std::filesystem;
using fx::Bytes;
using fx::RunCli;

// A library of `count` images of four small pages each.
Bytes Library(int count) {
    const Bytes image = stitest::Build({stitest::PatternPage(7, 5, 1, 2), stitest::PatternPage(3, 9),
                                        fx::SolidPage(6, 6, 4), stitest::PatternPage(11, 2, -1, 0)});
    std::vector<fx::SlfEntry> entries;
    entries.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        entries.push_back({"gfx\\d" + std::to_string(i / 500) + "\\e" + std::to_string(i) + ".sti", image});
    return fx::Slf("data\\", entries);
}

struct TChild {
    pid_t pid = -1;
    std::string err;  // the file its standard error goes to
};

// Starts velmora-cli with `args`, its standard error into `err`.
TChild Start(const std::vector<std::string>& args, const std::string& err) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(fd, 2);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        std::vector<std::string> words = args;
        words.insert(words.begin(), VELMORA_CLI);
        std::vector<char*> argv;
        for (std::string& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    return {pid, err};
}

struct TEnded {
    int status = -1;  // exit status, -1 when killed
    int signal = 0;
    long maxRssKb = 0;
    std::string err;
};

TEnded Wait(const TChild& child) {
    int st = 0;
    struct rusage usage {};
    ::wait4(child.pid, &st, 0, &usage);
    TEnded e;
    if (WIFEXITED(st)) e.status = WEXITSTATUS(st);
    if (WIFSIGNALED(st)) e.signal = WTERMSIG(st);
    e.maxRssKb = usage.ru_maxrss;
    e.err = fx::ReadText(child.err);
    return e;
}

// The peak memory of export grows with the images being written, not with
// the images of the run: ten times the images (of four pages each) cost
// less than 8 MB more. Before, every image with pages left for helpers
// stayed open to the end: 9 KB an image, 160 MB more here.
TEST(ExportRun, PeakMemoryDoesNotGrowWithTheImages) {
    fx::TempDir dir;
    // Made in a child: a child's peak counts the memory of the process it
    // was forked from, which must stay small.
    const pid_t maker = ::fork();
    if (maker == 0) {
        fx::WriteFile(dir / "small.slf", Library(2000));
        fx::WriteFile(dir / "large.slf", Library(20000));
        ::_exit(0);
    }
    int made = 0;
    ASSERT_EQ(::waitpid(maker, &made, 0), maker);
    ASSERT_TRUE(WIFEXITED(made) && WEXITSTATUS(made) == 0);
    long peak[2] = {};
    for (int i = 0; i < 2; ++i) {
        const std::string which = i == 0 ? "small" : "large";
        const TEnded e = Wait(
            Start({"export", "-j", "4", "-C", dir / ("out-" + which), dir / (which + ".slf")}, dir / ("err-" + which)));
        ASSERT_EQ(e.status, 0) << e.err;
        EXPECT_NE(e.err.find(which == "small" ? "2000 images, 8000 pages" : "20000 images, 80000 pages"),
                  std::string::npos)
            << e.err;
        peak[i] = e.maxRssKb;
    }
    std::printf("[ memory ] export peak: %ld KB for 2,000 images, %ld KB for 20,000\n", peak[0], peak[1]);
#if !defined(__SANITIZE_ADDRESS__)
    // (The address sanitizer's own memory, and its quarantine of freed
    // blocks, which grows with the frees, are resident too.)
    EXPECT_LT(peak[1] - peak[0], 8 * 1024) << "peak " << peak[0] << " KB, then " << peak[1] << " KB";
    EXPECT_LT(peak[1], 64 * 1024);
#endif
}

// Whether a BMP file is whole: its header's size is the file's size.
bool WholeBmp(const fs::path& path) {
    const Bytes b = fx::ReadFile(path.string());
    if (b.size() < 54 || b[0] != 'B' || b[1] != 'M') return false;
    const std::uint32_t size = b[2] | b[3] << 8 | b[4] << 16 | std::uint32_t(b[5]) << 24;
    return size == b.size();
}

// A signal in the middle of the run: the pages written are whole, a line
// says where it stopped and the exit status is 128 + the signal. Each
// signal a few times, at different moments.
TEST(ExportRun, ASignalStopsBetweenPages) {
    fx::TempDir dir;
    fx::WriteFile(dir / "lib.slf", Library(20000));
    struct TCase {
        int signal;
        const char* name;
    };
    for (const TCase c : {TCase{SIGTERM, "SIGTERM"}, TCase{SIGINT, "SIGINT"}}) {
        for (int run = 0; run < 3; ++run) {
            const std::string out = dir / ("out-" + std::string(c.name) + std::to_string(run));
            const TChild child = Start({"export", "-j", "2", "-C", out, dir / "lib.slf"}, dir / "err");
            // Once it writes pages, and a little later at each run.
            const auto waitUntil = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (!fs::exists(out + "/lib/data/gfx") && std::chrono::steady_clock::now() < waitUntil)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            std::this_thread::sleep_for(std::chrono::milliseconds(40 * run));
            ::kill(child.pid, c.signal);
            const TEnded e = Wait(child);
            ASSERT_EQ(e.signal, 0) << c.name << " run " << run << " killed the program";
            if (e.status == 0) {
                ADD_FAILURE() << c.name << " run " << run << ": the run ended before the signal";
                continue;
            }
            EXPECT_EQ(e.status, 128 + c.signal) << e.err;
            EXPECT_NE(e.err.find(std::string("stopped by ") + c.name), std::string::npos) << e.err;
            // Images being written when it came are named.
            const std::size_t named = e.err.find("not finished: ");
            if (named != std::string::npos) {
                EXPECT_EQ(e.err.find(dir / "lib.slf:", named), named + 14) << e.err;
            }
            int pages = 0, torn = 0;
            for (const auto& f : fs::recursive_directory_iterator(out))
                if (f.is_regular_file()) {
                    ++pages;
                    torn += WholeBmp(f.path()) ? 0 : 1;
                }
            EXPECT_GT(pages, 0) << c.name << " run " << run;
            EXPECT_LT(pages, 80000) << c.name << " run " << run;
            EXPECT_EQ(torn, 0) << c.name << " run " << run << ": of " << pages << " pages";
            EXPECT_NE(e.err.find(" and " + std::to_string(pages) + " pages"), std::string::npos)
                << pages << " pages on the disk: " << e.err;
        }
    }
}

// *.sti names in a folder that are no plain files: each named with what it
// is, counted in the summary, and the run's status that of the first; the
// plain image beside them is exported. A folder of that name is searched.
TEST(ExportRun, NamesThatAreNoPlainFilesAreNamedAndCounted) {
    struct TCase {
        const char* name;
        void (*make)(const std::string& path);
        const char* says;
        rc result;
    };
    const TCase cases[] = {
        {"Fifo", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }, "named pipe (FIFO)",
         rc::kNotPlainFile},
        {"LinkToNothing", [](const std::string& p) { fs::create_symlink("gone.sti", p); }, "link to nothing (gone.sti)",
         rc::kCannotOpenSti},
        {"LoopOfLinks",
         [](const std::string& p) {
             fs::create_symlink(fs::path(p).filename().string() + ".b", p);
             fs::create_symlink(fs::path(p).filename().string(), p + ".b");
         },
         "loop of symbolic links", rc::kCannotOpenSti},
        {"LinkToAFolder",
         [](const std::string& p) {
             fs::create_directory(p + ".target");
             fs::create_symlink(fs::path(p).filename().string() + ".target", p);
         },
         "link to a folder", rc::kNotPlainFile},
        {"Folder",
         [](const std::string& p) {
             fs::create_directory(p);
             fx::WriteFile(p + "/inner.sti", stitest::TwoPages());
         },
         "a folder, not an STI file", rc::kOk},
    };
    for (const TCase& c : cases) {
        fx::TempDir dir;
        fs::create_directories(dir / "in");
        fx::WriteFile(dir / "in/good.sti", stitest::TwoPages());
        c.make(dir / "in/odd.sti");
        const fx::CliOutcome o = RunCli({"export", "-C", dir / "out", dir / "in"});
        EXPECT_EQ(o.Result(), c.result) << c.name << ": " << o.err;
        EXPECT_NE(o.err.find(dir / "in/odd.sti: "), std::string::npos) << c.name << ": " << o.err;
        EXPECT_NE(o.err.find(c.says), std::string::npos) << c.name << ": " << o.err;
        EXPECT_NE(o.err.find("1 *.sti names skipped"), std::string::npos) << c.name << ": " << o.err;
        EXPECT_TRUE(fs::exists(dir / "out/good/good000.bmp")) << c.name;
        if (std::string(c.name) == "Folder") {
            EXPECT_TRUE(fs::exists(dir / "out/odd.sti/inner/inner001.bmp")) << o.err;
            EXPECT_NE(o.err.find("2 images"), std::string::npos) << o.err;
        }
    }
}

}  // namespace

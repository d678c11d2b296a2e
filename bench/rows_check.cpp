// The check row: velmora-cli check of a folder of 10,000 images (its
// sub-folders searched, every file checked on one thread a core) over the
// listing of each of those images as velmora-cli list prints it, spread over
// the same number of threads, in this one process. Both write their text to
// /dev/null.
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <thread>
#include <vector>

#include "Inputs.h"
#include "Ratio.h"
#include "cli/Commands.h"

namespace {

using bench::AtMost;

constexpr int kImages = 10000;
constexpr int kPerFolder = 100;

// Four glyph pages, with the header fields a game file has (256 colours,
// 8 bits a pixel), in folders of 100 images.
const std::vector<std::string>& Images() {
    static const std::vector<std::string> paths = [] {
        std::vector<std::string> out;
        const std::string root = bench::Scratch() / "check-folder";
        for (int i = 0; i < kImages; ++i) {
            const std::string dir = root + "/d" + std::to_string(i / kPerFolder);
            if (i % kPerFolder == 0) std::filesystem::create_directories(dir);
            fx::Sti file;
            for (int k = 0; k < 4; ++k) file.pages.push_back(bench::Glyph(i + k));
            fx::Bytes b = file.Build();
            fx::Put32(b, 24, 256);
            b[44] = 8;
            out.push_back(dir + "/img" + std::to_string(i) + ".sti");
            fx::WriteFile(out.back(), b);
        }
        return out;
    }();
    return paths;
}

// Standard output to /dev/null while it lives.
class TQuietStdout {
public:
    TQuietStdout() {
        std::fflush(stdout);
        saved_ = dup(STDOUT_FILENO);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        close(null);
    }
    ~TQuietStdout() {
        std::fflush(stdout);
        dup2(saved_, STDOUT_FILENO);
        close(saved_);
    }

private:
    int saved_ = -1;
};

void ListEach(const std::vector<std::string>& paths, int threads) {
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t i; (i = next.fetch_add(1)) < paths.size();) ListSti(paths[i]);
    };
    std::vector<std::thread> pool;
    for (int t = 1; t < threads; ++t) pool.emplace_back(work);
    work();
    for (std::thread& t : pool) t.join();
}

void BM_Ratio_CheckFolder(benchmark::State& state) {
    const std::vector<std::string>& paths = Images();
    const std::string root = bench::Scratch() / "check-folder";
    const int threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    rc checked = rc::kOk;
    TQuietStdout quiet;
    const bench::TPair t = bench::TimePair(
        state, [&] { checked = CheckCommand({root}); }, [&] { ListEach(paths, threads); });
    char detail[160];
    std::snprintf(detail, sizeof detail, "check %.1f ms, list of each %.1f ms, %d threads%s", t.subject * 1e3,
                  t.yardstick * 1e3, threads, checked == rc::kOk ? "" : "; check found errors");
    bench::Report(state, {"check of a folder of 10,000 images / list of each (every core)", "generated images",
                          t.subject / t.yardstick, AtMost(1.0), detail});
}

}  // namespace

BENCHMARK(BM_Ratio_CheckFolder)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(9);

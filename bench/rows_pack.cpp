// Rows of the library writers, whole programs side by side in one run:
// velmora-cli pack of 2,000 small files over tar cf of the same tree, diff
// of two trees of 10,000 files over diff -rq, and the peak memory of pack
// over a tree of 1 GB (sparse files) against 64 MB.
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "Inputs.h"
#include "Process.h"
#include "Ratio.h"

namespace fs = std::filesystem;

namespace {

using bench::AtMost;

// A file of `size` bytes that differ from file to file.
void Small(const std::string& path, std::size_t size, unsigned seed) {
    std::string text(size, ' ');
    for (std::size_t i = 0; i < size; ++i) text[i] = static_cast<char>('a' + (seed * 31 + i * 7) % 26);
    fx::WriteText(path, text);
}

// `files` small files (200 bytes to 8 KB) in folders of 50, as a mod's
// images lie in the game's folders; made once.
std::string Tree(const std::string& name, int files, int changed = 0) {
    const std::string root = bench::Scratch() / name;
    if (fs::exists(root)) return root;
    for (int i = 0; i < files; ++i) {
        const std::string folder = root + "/Folder" + std::to_string(i / 50);
        if (i % 50 == 0) fs::create_directories(folder);
        const unsigned seed = static_cast<unsigned>(i) + (i < changed ? 100000u : 0u);
        Small(folder + "/Image" + std::to_string(i) + ".sti", 200 + static_cast<std::size_t>(i * 37 % 7800), seed);
    }
    return root;
}

void BM_Ratio_PackOverTar(benchmark::State& state) {
    if (!bench::OnPath("tar")) {
        state.SkipWithError("tar is not installed");
        return;
    }
    const std::string tree = Tree("pack-2000", 2000);
    const std::string slf = bench::Scratch() / "pack.slf", tar = bench::Scratch() / "pack.tar";
    bool failed = false;
    const bench::TPair t = bench::TimePair(
        state,
        [&] {
            failed |= bench::RunProcess({VELMORA_CLI, "pack", slf, tree}).status != 0;
        },
        [&] {
            failed |= bench::RunProcess({"tar", "cf", tar, "-C", tree, "."}).status != 0;
        },
        [&] {
            fs::remove(slf);
            fs::remove(tar);
        });
    if (failed) {
        state.SkipWithError("pack or tar failed");
        return;
    }
    char detail[128];
    std::snprintf(detail, sizeof detail, "pack %.1f ms, tar cf %.1f ms (new files, not synced)", t.subject * 1e3,
                  t.yardstick * 1e3);
    bench::Report(state, {"velmora-cli pack / tar cf", "2,000 files of 200 B to 8 KB", t.subject / t.yardstick,
                          AtMost(1.5), detail});
}

void BM_Ratio_DiffOverDiffRq(benchmark::State& state) {
    if (!bench::OnPath("diff")) {
        state.SkipWithError("diff is not installed");
        return;
    }
    // The same 10,000 files but for 100 whose bytes differ at equal sizes:
    // every file is read on both sides by both programs.
    const std::string a = Tree("diff-a", 10000), b = Tree("diff-b", 10000, 100);
    bool failed = false;
    const bench::TPair t = bench::TimePair(
        state,
        [&] {
            failed |= bench::RunProcess({VELMORA_CLI, "diff", a, b}).status != 1;
        },
        [&] {
            failed |= bench::RunProcess({"diff", "-rq", a, b}).status != 1;
        });
    if (failed) {
        state.SkipWithError("diff did not find the differences");
        return;
    }
    char detail[128];
    std::snprintf(detail, sizeof detail, "velmora-cli diff %.1f ms, diff -rq %.1f ms", t.subject * 1e3,
                  t.yardstick * 1e3);
    bench::Report(state, {"velmora-cli diff / diff -rq", "two trees of 10,000 files, 100 differ",
                          t.subject / t.yardstick, AtMost(1.0), detail});
}

void BM_Ratio_PackMemory(benchmark::State& state) {
    const std::string tree = bench::Scratch() / "pack-1g";
    if (!fs::exists(tree)) {
        fs::create_directories(tree);
        for (int i = 0; i < 8; ++i) {
            const std::string f = tree + "/part" + std::to_string(i) + ".bin";
            fx::WriteText(f, "head");
            fs::resize_file(f, 128u << 20);
        }
    }
    const std::string out = bench::Scratch() / "pack-1g.slf";
    long peak = 0;
    for (auto _ : state) {
        fs::remove(out);
        const bench::TRun run = bench::Run({VELMORA_CLI, "pack", out, tree}, std::string(), true);
        if (run.status != 0) {
            state.SkipWithError("pack failed");
            return;
        }
        peak = run.peakKb;
    }
    char detail[128];
    std::snprintf(detail, sizeof detail, "peak %ld KB for %.0f MB packed", peak,
                  static_cast<double>(fs::file_size(out)) / (1 << 20));
    fs::remove(out);
    bench::Report(state, {"velmora-cli pack: peak memory / 64 MB", "1 GB tree of 8 sparse files",
                          static_cast<double>(peak) / (64 * 1024), AtMost(1.0), detail});
}

}  // namespace

BENCHMARK(BM_Ratio_PackOverTar)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);
BENCHMARK(BM_Ratio_DiffOverDiffRq)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(9);
BENCHMARK(BM_Ratio_PackMemory)->Unit(benchmark::kMillisecond)->Iterations(2);

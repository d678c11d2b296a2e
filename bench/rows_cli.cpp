// Rows measured on velmora-cli as a user runs it, in child processes: the
// peak memory of `sheet` against the size of the BMP it writes, and, when
// VELMORA_BASELINE_CLI names an older build of the program, list, extract,
// sheet and add on the real files, this build's time over the older one's
// (alternating runs in this process).
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <filesystem>

#include "Inputs.h"
#include "Process.h"
#include "Ratio.h"

namespace {

using bench::AtMost;

using bench::Run;
using bench::TRun;

// A file that cannot be statted counts as 0 bytes, the same as an empty one.
std::uint64_t FileSize(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
}

// Peak memory of `sheet` beyond that of the same program doing no work
// (printing its version), over the size of the BMP written.
void SheetMemoryRow(benchmark::State& state, const std::string& path, const std::string& input) {
    // RealFile gives an empty path when the file is not there. The row is then skipped before the
    // loop, and nothing reaches Report.
    if (path.empty()) {
        state.SkipWithError("no real data (set VELMORA_REALDATA or place ../shared/realdata)");
        return;
    }
    const std::string out = bench::Scratch() / "sheet-memory.bmp";
    std::vector<double> ratios;
    // Both keep the last iteration's figures for the detail text, while the ratio reported is the
    // median over the iterations, so the two need not divide out exactly.
    long idle = 0, peak = 0;
    for (auto _ : state) {
        // The idle run is repeated in each iteration, and its peak is taken off below, so that
        // what the program needs merely to start is not charged to the sheet.
        idle = Run({VELMORA_CLI, "--version"}, std::string(), true).peakKb;
        const TRun run = Run({VELMORA_CLI, "sheet", path, out}, std::string(), true);
        if (run.status != 0) {
            state.SkipWithError("sheet failed");
            return;
        }
        peak = run.peakKb;
        // Peaks are in KB and the file size in bytes, hence the 1024. With a peak of 9,000 KB,
        // 5,000 KB idle and a BMP of 4,096,000 bytes, the ratio is 4,000 * 1024 / 4,096,000 = 1.0.
        ratios.push_back(static_cast<double>(peak - idle) * 1024 / static_cast<double>(FileSize(out)));
    }
    char detail[128];
    std::snprintf(detail, sizeof detail, "peak %ld KB, idle program %ld KB, BMP %.0f KB", peak, idle,
                  static_cast<double>(FileSize(out)) / 1024);
    bench::Report(
        state, {"velmora-cli sheet: peak memory / sheet BMP size", input, bench::Median(ratios), AtMost(1.3), detail});
    // Removed last, since the detail text above still reads the size of the BMP.
    std::filesystem::remove(out);
}

void BM_Ratio_SheetMemory_RealFont(benchmark::State& s) {
    SheetMemoryRow(s, bench::RealFile("FONT10ARIAL.sti"), "real font");
}
void BM_Ratio_SheetMemory_Generated(benchmark::State& s) {
    SheetMemoryRow(s, bench::GeneratedFont(30000), "generated 30,000 pages");
}

// This build against the older one on one command; `prepare` runs before
// every run, untimed.
void AgainstBaseline(benchmark::State& state, const std::string& what, const std::string& input,
                     const std::function<std::vector<std::string>(const std::string& cli)>& command,
                     const std::function<void()>& prepare) {
    const char* baseline = std::getenv("VELMORA_BASELINE_CLI");
    if (!baseline || !*baseline) {
        state.SkipWithError("set VELMORA_BASELINE_CLI to an older velmora-cli (make bench-compare does)");
        return;
    }
    std::vector<double> now, before;
    bool nowFirst = true;
    for (auto _ : state) {
        for (int k = 0; k < 2; ++k) {
            // The order turns each round: this build, older, older, this build, and so on. Neither
            // build always gets the caches the other has just warmed.
            const bool mine = (k == 0) == nowFirst;
            prepare();
            const TRun run = Run(command(mine ? VELMORA_CLI : baseline));
            (mine ? now : before).push_back(run.seconds);
        }
        nowFirst = !nowFirst;
        // The rows are registered with UseManualTime, so each iteration must set its time. It is
        // the sum of the pair; the ratio comes from the two lists instead.
        state.SetIterationTime(now.back() + before.back());
    }
    // A ratio of medians, unlike the memory row's median of ratios. With 10.4 ms now and 10.0 ms
    // before it is 1.04, which holds the goal of 1.05.
    const double a = bench::Median(now), b = bench::Median(before);
    char detail[96];
    std::snprintf(detail, sizeof detail, "now %.3f ms, before %.3f ms", a * 1e3, b * 1e3);
    bench::Report(state, {what + ": this build / before", input, a / b, AtMost(1.05), detail});
}

// Sets up the files for one command, then hands AgainstBaseline two closures: one builds the
// command line for either build, the other restores the starting state. `op` selects both and also
// names the row.
void BaselineRows(benchmark::State& state, const char* file, const char* op) {
    const std::string path = bench::RealFile(file);
    if (path.empty()) {
        state.SkipWithError("no real data (set VELMORA_REALDATA or place ../shared/realdata)");
        return;
    }
    const std::string dir = bench::Scratch() / "compare";
    std::filesystem::create_directories(dir);
    const std::string copy = dir + "/edit.sti", picture = dir + "/page.bmp", sheet = dir + "/sheet.bmp";
    const std::string what = op;
    if (what == "add") {
        // The picture added: the image's first page, as extract writes it.
        Run({VELMORA_CLI, "extract", path, "-C", dir + "/first"});
        // One entry is enough. It is copied to a fixed name, so the command line below does not
        // depend on how extract names its files.
        for (const auto& e : std::filesystem::directory_iterator(dir + "/first")) {
            std::filesystem::copy_file(e.path(), picture, std::filesystem::copy_options::overwrite_existing);
            break;
        }
    }
    auto prepare = [&] {
        // add is given this copy and not the real file, and both builds start from the same bytes
        // in every run.
        if (what == "add") std::filesystem::copy_file(path, copy, std::filesystem::copy_options::overwrite_existing);
        // Each extract starts without its output folder. Removing a folder that does not exist is
        // no error, so the first run needs no special case.
        if (what == "extract") std::filesystem::remove_all(dir + "/pages");
    };
    AgainstBaseline(
        state, what, file,
        [&](const std::string& cli) -> std::vector<std::string> {
            // list, extract and sheet are matched by name; whatever else is passed as `op` runs as
            // add.
            if (what == "list") return {cli, "list", path};
            if (what == "extract") return {cli, "extract", path, "-C", dir + "/pages"};
            if (what == "sheet") return {cli, "sheet", path, sheet};
            return {cli, "add", copy, "-a", picture};
        },
        prepare);
}

// `op` is used both as text and as part of a function name, so it must be a bare word: (…, Font,
// list) defines BM_Before_Font_list, which calls BaselineRows with "list". The closing semicolon
// is left to the place of use.
#define VELMORA_BASELINE_ROW(file, tag, op)                                          \
    void BM_Before_##tag##_##op(benchmark::State& s) { BaselineRows(s, file, #op); } \
    BENCHMARK(BM_Before_##tag##_##op)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15)

VELMORA_BASELINE_ROW("FONT10ARIAL.sti", Font, list);
VELMORA_BASELINE_ROW("FONT10ARIAL.sti", Font, extract);
VELMORA_BASELINE_ROW("FONT10ARIAL.sti", Font, sheet);
VELMORA_BASELINE_ROW("FONT10ARIAL.sti", Font, add);
VELMORA_BASELINE_ROW("save-load-addons.sti", Addons, list);
VELMORA_BASELINE_ROW("save-load-addons.sti", Addons, extract);
VELMORA_BASELINE_ROW("save-load-addons.sti", Addons, sheet);
VELMORA_BASELINE_ROW("save-load-addons.sti", Addons, add);

}  // namespace

// No UseManualTime here: SheetMemoryRow sets no iteration time, and its result is memory, the
// median of three ratios.
BENCHMARK(BM_Ratio_SheetMemory_RealFont)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Ratio_SheetMemory_Generated)->Unit(benchmark::kMillisecond)->Iterations(3);

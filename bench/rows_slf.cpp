// Ratios of the SLF rows: open and listing time per entry at 200,000 entries
// over that at 10,000, and the heap a library holds per entry once opened
// and listed. The time ratio is measured twice. On a warm heap: opens follow
// each other in one process, as in a viewer that opens one library after
// another, each reusing the memory the last one freed. On a fresh heap: the
// heap's free memory is handed back to the system before each open
// (malloc_trim), as in a process that opens its first library.
#include <malloc.h>
#include <sys/resource.h>

#include <functional>

#include "Inputs.h"
#include "Ratio.h"
#include "formats/Slf.h"

namespace {

using bench::AtMost;

constexpr int kSmall = 10000;
constexpr int kLarge = 200000;

void OpenAndList(const std::string& path) {
    TSlf slf;
    slf.Open(path, 0);
    const std::string text = slf.ListText();
    benchmark::DoNotOptimize(text.data());
}

// Page faults of this process so far: fresh pages taken from the system.
long PageFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}

// Times open + list of the large and the small library once per iteration,
// in alternating order, `before` running untimed ahead of each open. The
// detail gives the page faults per open of the large library.
void Growth(benchmark::State& state, const char* what, const std::function<void()>& before) {
    const std::string small = bench::GeneratedLibrary(kSmall), large = bench::GeneratedLibrary(kLarge);
    OpenAndList(large);  // the heap as it is once a large library has been opened
    long faults = 0, opens = 0;
    const bench::TPair t = bench::TimePair(
        state,
        [&] {
            const long start = PageFaults();
            OpenAndList(large);
            faults += PageFaults() - start;
            ++opens;
        },
        [&] { OpenAndList(small); }, before);
    char detail[128];
    std::snprintf(detail, sizeof detail, "200,000 %.2f ms, 10,000 %.3f ms; %ld page faults per open of 200,000",
                  t.subject * 1e3, t.yardstick * 1e3, opens ? faults / opens : 0);
    bench::Report(state, {std::string("SLF open + list: time per entry at 200,000 / at 10,000, ") + what,
                          "generated libraries", (t.subject / kLarge) / (t.yardstick / kSmall), AtMost(1.5), detail});
}

void BM_Ratio_SlfGrowthWarmHeap(benchmark::State& state) { Growth(state, "warm heap", nullptr); }

void BM_Ratio_SlfGrowthFreshHeap(benchmark::State& state) {
    Growth(state, "fresh heap", [] { malloc_trim(0); });
}

void BM_Ratio_SlfBytesPerEntry(benchmark::State& state) {
    const std::string large = bench::GeneratedLibrary(kLarge);
    double perEntry = 0;
    for (auto _ : state) {
        const std::int64_t before = bench::HeapInUse();
        TSlf slf;
        slf.Open(large, 0);
        { benchmark::DoNotOptimize(slf.ListText().size()); }
        perEntry = static_cast<double>(bench::HeapInUse() - before) / kLarge;
    }
    // Not a ratio of times: bytes held per entry, against the goal's bytes.
    bench::Report(state, {"SLF bytes held per entry after open + list", "generated 200,000 entries", perEntry,
                          AtMost(350), "heap after Open and ListText, per entry"});
}

// Open + list of the real library, for comparing builds (not a ratio row).
void BM_SlfOpenList_RealLibrary(benchmark::State& state) {
    const std::string path = bench::RealFile("custom.slf");
    if (path.empty()) {
        state.SkipWithError("no real data (set VELMORA_REALDATA or place ../shared/realdata)");
        return;
    }
    for (auto _ : state) OpenAndList(path);
}

}  // namespace

BENCHMARK(BM_Ratio_SlfGrowthWarmHeap)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);
BENCHMARK(BM_Ratio_SlfGrowthFreshHeap)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(9);
BENCHMARK(BM_Ratio_SlfBytesPerEntry)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_SlfOpenList_RealLibrary)->Unit(benchmark::kMicrosecond);

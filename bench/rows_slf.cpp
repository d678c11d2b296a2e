// Ratios of the SLF rows: open and listing time per entry at 200,000 entries
// over that at 10,000, and the heap a library holds per entry once opened
// and listed. Each open starts as in a fresh process: the heap's free memory
// is handed back to the system first (malloc_trim), so that the small
// library does not reuse the pages of its last run while the large one,
// whose buffers are above the allocator's mapping threshold, gets fresh pages
// every time. The same runs on the warm heap are shown beside.
#include <malloc.h>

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

void BM_Ratio_SlfGrowth(benchmark::State& state) {
    const std::string small = bench::GeneratedLibrary(kSmall), large = bench::GeneratedLibrary(kLarge);
    std::vector<double> freshLarge, freshSmall, warmLarge, warmSmall;
    auto fresh = [](const std::string& path) {
        malloc_trim(0);
        return bench::Seconds([&] { OpenAndList(path); });
    };
    auto warm = [](const std::string& path) { return bench::Seconds([&] { OpenAndList(path); }); };
    bool largeFirst = true;
    for (auto _ : state) {
        if (largeFirst) {
            freshLarge.push_back(fresh(large));
            warmLarge.push_back(warm(large));
            freshSmall.push_back(fresh(small));
            warmSmall.push_back(warm(small));
        } else {
            freshSmall.push_back(fresh(small));
            warmSmall.push_back(warm(small));
            freshLarge.push_back(fresh(large));
            warmLarge.push_back(warm(large));
        }
        largeFirst = !largeFirst;
        state.SetIterationTime(freshLarge.back() + freshSmall.back() + warmLarge.back() + warmSmall.back());
    }
    const double fl = bench::Median(freshLarge), fs = bench::Median(freshSmall);
    const double wl = bench::Median(warmLarge), ws = bench::Median(warmSmall);
    char detail[160];
    std::snprintf(detail, sizeof detail, "200,000 %.2f ms, 10,000 %.3f ms; warm heap %.2f / %.3f ms = %.2f", fl * 1e3,
                  fs * 1e3, wl * 1e3, ws * 1e3, (wl / kLarge) / (ws / kSmall));
    bench::Report(state, {"SLF open + list: time per entry at 200,000 / at 10,000", "generated libraries",
                          (fl / kLarge) / (fs / kSmall), AtMost(1.5), detail});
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

}  // namespace

BENCHMARK(BM_Ratio_SlfGrowth)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(9);
BENCHMARK(BM_Ratio_SlfBytesPerEntry)->Unit(benchmark::kMillisecond)->Iterations(2);

// Ratios of the SLF rows: open and listing time per entry at 200,000 entries
// over that at 10,000, and the heap a library holds per entry once opened
// and listed.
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
    const auto t = bench::TimePair(
        state, [&] { OpenAndList(large); }, [&] { OpenAndList(small); });
    char detail[96];
    std::snprintf(detail, sizeof detail, "200,000 %.2f ms, 10,000 %.3f ms", t.subject * 1e3, t.yardstick * 1e3);
    bench::Report(state, {"SLF open + list: time per entry at 200,000 / at 10,000", "generated libraries",
                          (t.subject / kLarge) / (t.yardstick / kSmall), AtMost(1.5), detail});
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

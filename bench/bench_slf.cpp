// Opening and listing a library of 50,000 entries.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "formats/Slf.h"
#include "support/Fixtures.h"

namespace {

// Both benchmarks share one generated library file: one times opening it repeatedly with the same
// TSlf, the other opens it once and times only the listing.
constexpr int kEntries = 50000;

// The library file, written once for all runs.
const std::string& LargeLibrary() {
    // Declared before `path`, whose initializer writes into this folder; as a static it lasts
    // until the program ends.
    static fx::TempDir dir;
    static const std::string path = [] {
        std::vector<fx::SlfEntry> entries;
        entries.reserve(kEntries);
        for (int i = 0; i < kEntries; ++i)
            entries.push_back(
                {"tiles\\tile" + std::to_string(i) + ".sti", fx::Bytes(static_cast<std::size_t>(i % 64), 1)});
        std::string p = dir / "large.slf";
        fx::WriteFile(p, fx::Slf("data\\", entries));
        return p;
    }();
    return path;
}

void BM_SlfOpen50k(benchmark::State& state) {
    const std::string& path = LargeLibrary();
    TSlf slf;
    for (auto _ : state) {
        rc r = slf.Open(path, 0);
        benchmark::DoNotOptimize(r);
        // Checked on every iteration, so a failed or partial open cannot pass as a fast one.
        if (slf.Entries.Count() != kEntries) state.SkipWithError("wrong entry count");
    }
}
BENCHMARK(BM_SlfOpen50k)->Unit(benchmark::kMillisecond);

void BM_SlfListText50k(benchmark::State& state) {
    TSlf slf;
    // Opened before the loop, so its cost stays out of the listing time.
    slf.Open(LargeLibrary(), 0);
    for (auto _ : state) benchmark::DoNotOptimize(slf.ListText());
}
BENCHMARK(BM_SlfListText50k)->Unit(benchmark::kMillisecond);

}  // namespace

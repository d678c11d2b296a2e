// The benchmark program: Google Benchmark's run, then a summary of every
// ratio measured with its goal. Also counts the heap for the memory rows:
// operator new and delete are replaced by counting wrappers of malloc.
#include <malloc.h>
#include <sys/stat.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "Ratio.h"

namespace {

// The count is kept in shards, a thread adding to its own: one counter that
// every thread's allocations hit would make the benchmarks of many threads
// (the gallery's) measure that counter's cache line passed between cores.
// A block freed by another thread than made it moves between shards; the
// sum is what is held.
constexpr std::size_t kShards = 64;
struct alignas(64) TShard {
    std::atomic<std::int64_t> bytes{0};
};
TShard g_heap[kShards];
std::atomic<std::size_t> g_nextShard{0};

std::atomic<std::int64_t>& MyShard() {
    thread_local const std::size_t shard = g_nextShard.fetch_add(1, std::memory_order_relaxed) % kShards;
    return g_heap[shard].bytes;
}

void* Allocate(std::size_t n) {
    void* p = std::malloc(n ? n : 1);
    if (!p) throw std::bad_alloc();
    MyShard().fetch_add(static_cast<std::int64_t>(malloc_usable_size(p) + sizeof(void*)), std::memory_order_relaxed);
    return p;
}
void Free(void* p) {
    if (!p) return;
    MyShard().fetch_sub(static_cast<std::int64_t>(malloc_usable_size(p) + sizeof(void*)), std::memory_order_relaxed);
    std::free(p);
}

std::vector<bench::TRow>& RowStore() {
    static std::vector<bench::TRow> rows;
    return rows;
}

}  // namespace

void* operator new(std::size_t n) { return Allocate(n); }
void* operator new[](std::size_t n) { return Allocate(n); }
void operator delete(void* p) noexcept { Free(p); }
void operator delete[](void* p) noexcept { Free(p); }
void operator delete(void* p, std::size_t) noexcept { Free(p); }
void operator delete[](void* p, std::size_t) noexcept { Free(p); }

namespace bench {

std::string TGoal::Text() const {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%s %.2f", kind == TGoalKind::AtMost ? "<=" : ">=", value);
    return buf;
}

void Report(benchmark::State& state, TRow row) {
    state.counters["ratio"] = row.ratio;
    state.counters["goal"] = row.goal.value;
    state.counters["holds"] = row.goal.Holds(row.ratio) ? 1 : 0;
    for (TRow& r : RowStore()) {
        if (r.what == row.what && r.input == row.input) {
            r = std::move(row);
            return;
        }
    }
    RowStore().push_back(std::move(row));
}

const std::vector<TRow>& Rows() { return RowStore(); }

TPair TimePair(benchmark::State& state, const std::function<void()>& subject, const std::function<void()>& yardstick,
               const std::function<void()>& prepare) {
    std::vector<double> a, b;
    bool subjectFirst = true;
    auto timed = [&](const std::function<void()>& f) {
        if (prepare) prepare();
        return Seconds(f);
    };
    for (auto _ : state) {
        double ta, tb;
        if (subjectFirst) {
            ta = timed(subject);
            tb = timed(yardstick);
        } else {
            tb = timed(yardstick);
            ta = timed(subject);
        }
        subjectFirst = !subjectFirst;
        a.push_back(ta);
        b.push_back(tb);
        state.SetIterationTime(ta + tb);
    }
    return {Median(a), Median(b)};
}

std::int64_t HeapInUse() {
    std::int64_t sum = 0;
    for (const TShard& shard : g_heap) sum += shard.bytes.load(std::memory_order_relaxed);
    return sum;
}

std::string RealFile(const std::string& name) {
    const char* env = std::getenv("VELMORA_REALDATA");
    const std::string dir = env && *env ? std::string(env) : std::string(VELMORA_SOURCE_DIR) + "/../shared/realdata";
    const std::string path = dir + "/" + name;
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? path : std::string();
}

}  // namespace bench

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    const auto& rows = bench::Rows();
    if (rows.empty()) return 0;
    std::printf("\nRatios (medians of paired runs in this process)\n");
    std::printf("%-52s %-30s %10s %9s %6s  %s\n", "what", "on", "ratio", "goal", "holds", "detail");
    int failed = 0;
    for (const bench::TRow& r : rows) {
        const bool holds = r.goal.Holds(r.ratio);
        failed += holds ? 0 : 1;
        std::printf("%-52s %-30s %10.3f %9s %6s  %s\n", r.what.c_str(), r.input.c_str(), r.ratio, r.goal.Text().c_str(),
                    holds ? "yes" : "NO", r.detail.c_str());
    }
    std::printf("%d of %zu ratios hold their goal\n", static_cast<int>(rows.size()) - failed, rows.size());
    return 0;
}

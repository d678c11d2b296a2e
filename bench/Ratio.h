// Ratios measured side by side: each iteration of a paired benchmark times
// the operation and its yardstick back to back (in alternating order), and
// the ratio of their medians is reported as a counter beside the goal and
// collected for the summary that main prints after the run.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace bench {

// How a ratio is held against its goal.
enum class TGoalKind { AtMost, AtLeast };

struct TGoal {
    TGoalKind kind;
    double value;
    bool Holds(double ratio) const { return kind == TGoalKind::AtMost ? ratio <= value : ratio >= value; }
    std::string Text() const;
};
inline TGoal AtMost(double v) { return {TGoalKind::AtMost, v}; }
inline TGoal AtLeast(double v) { return {TGoalKind::AtLeast, v}; }

// One line of the summary.
struct TRow {
    std::string what;   // the table row, e.g. "Open / one read of the file"
    std::string input;  // what it was measured on
    double ratio = 0;
    TGoal goal{TGoalKind::AtMost, 0};
    std::string detail;  // the two medians, or other figures
};

// Records (or replaces, when the benchmark runs again) a row of the summary
// and sets the benchmark's counters.
void Report(benchmark::State& state, TRow row);
// The rows in the order first reported.
const std::vector<TRow>& Rows();

// The median of the figures (0 for none).
inline double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const std::size_t m = v.size() / 2;
    return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}
// Seconds taken by f.
inline double Seconds(const std::function<void()>& f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Runs `subject` and `yardstick` once per iteration, in alternating order,
// and returns the median seconds of each. The iteration time is their sum.
// `prepare`, when given, runs untimed before each of the two.
struct TPair {
    double subject = 0;
    double yardstick = 0;
};
TPair TimePair(benchmark::State& state, const std::function<void()>& subject, const std::function<void()>& yardstick,
               const std::function<void()>& prepare = nullptr);

// Heap accounting of the benchmark process (main replaces operator new):
// bytes held now, counting each block's usable size and its header.
std::int64_t HeapInUse();

// A file of the real data beside the project, or "" when absent: the folder
// named by VELMORA_REALDATA, else ../shared/realdata next to the sources.
std::string RealFile(const std::string& name);

}  // namespace bench

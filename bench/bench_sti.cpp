// Opening STI images, decoding every page and drawing the sheet: a synthetic
// image of 7,000 small pages (a font's size), and the real 7,108-page font
// when the real data are beside the project.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "formats/Sti.h"
#include "formats/StiDecoder.h"
#include "support/Fixtures.h"

namespace {

constexpr int kPages = 7000;

// Glyph-like pages: 4 to 15 pixels wide, 8 to 12 high, transparent and
// literal runs mixed.
fx::Page Glyph(int i) {
    // The width cycles over 12 values and the height over 5, so the pages repeat after 60.
    const std::int16_t width = static_cast<std::int16_t>(4 + i % 12);
    const std::int16_t height = static_cast<std::int16_t>(8 + i % 5);
    fx::Page p{width, height, 0, 0, {}};
    for (int y = 0; y < height; ++y) {
        // At most 2 pixels are clear and the width is at least 4, so the literal count below is
        // never 0, which would read as the row's end. Page 0, row 1 becomes 0x81, 3, 3, 4, 5, 0.
        const int clear = (y + i) % 3;
        if (clear) p.data.push_back(static_cast<std::uint8_t>(0x80 + clear));
        p.data.push_back(static_cast<std::uint8_t>(width - clear));
        for (int x = clear; x < width; ++x) p.data.push_back(static_cast<std::uint8_t>(1 + (x + y) % 200));
        p.data.push_back(0);
    }
    return p;
}

// Builds the file on the first call and returns the same path afterwards. Callers ask for it
// before their timed loop, so building it is not measured.
const std::string& SyntheticFont() {
    static fx::TempDir dir;
    static const std::string path = [] {
        fx::Sti file;
        for (int i = 0; i < kPages; ++i) file.pages.push_back(Glyph(i));
        const std::string p = dir / "font.sti";
        fx::WriteFile(p, file.Build());
        return p;
    }();
    return path;
}

// An empty result means the font is absent or has no bytes; WithRealFont tests for that.
std::string RealFont() {
    const std::string dir = std::string(VELMORA_SOURCE_DIR) + "/../shared/realdata";
    const std::string path = dir + "/FONT10ARIAL.sti";
    return fx::ReadFile(path).empty() ? std::string() : path;
}

// The same TSti is opened again in each iteration, so replacing what the previous opening left is
// part of the time.
void OpenOnly(benchmark::State& state, const std::string& path) {
    TSti sti;
    for (auto _ : state) {
        if (sti.Open(path, 0) != rc::kOk) state.SkipWithError("Open failed");
        benchmark::DoNotOptimize(sti.Pages().Count());
    }
}

// Times opening and decoding together; subtracting OpenOnly's time for the same path leaves
// roughly the decoding. One bitmap serves all pages.
void OpenAndDecodeAll(benchmark::State& state, const std::string& path) {
    TSti sti;
    TBitmap bitmap;
    for (auto _ : state) {
        if (sti.Open(path, 0) != rc::kOk) state.SkipWithError("Open failed");
        TStiDecoder decoder(sti);
        for (int i = 0; i < sti.Pages().Count(); ++i) decoder.RenderPage(i, bitmap, 0, 0);
        benchmark::DoNotOptimize(bitmap.Width());
    }
    state.counters["pages"] = sti.Pages().Count();
}

// Opens the file once before the loop, so only the drawing is timed. The height of the last sheet
// is reported as rows.
void Sheet(benchmark::State& state, const std::string& path) {
    TSti sti;
    if (sti.Open(path, 0) != rc::kOk) state.SkipWithError("Open failed");
    TBitmap bitmap;
    for (auto _ : state) {
        TStiDecoder(sti).RenderSheet(bitmap);
        benchmark::DoNotOptimize(bitmap.Height());
    }
    state.counters["rows"] = bitmap.Height();
}

void BM_StiOpen7000(benchmark::State& state) { OpenOnly(state, SyntheticFont()); }
void BM_StiOpenDecodeAll7000(benchmark::State& state) { OpenAndDecodeAll(state, SyntheticFont()); }
void BM_StiSheet7000(benchmark::State& state) { Sheet(state, SyntheticFont()); }

// Takes the benchmark body as a function pointer, so the case of no file is handled once for the
// three bodies and none is called with an empty path.
void WithRealFont(benchmark::State& state, void (*run)(benchmark::State&, const std::string&)) {
    const std::string path = RealFont();
    if (path.empty()) {
        state.SkipWithError("no real data");
        for (auto _ : state) {}
        return;
    }
    run(state, path);
}
void BM_StiOpenRealFont(benchmark::State& state) { WithRealFont(state, OpenOnly); }
void BM_StiOpenDecodeAllRealFont(benchmark::State& state) { WithRealFont(state, OpenAndDecodeAll); }
void BM_StiSheetRealFont(benchmark::State& state) { WithRealFont(state, Sheet); }

void BM_StiTrueColor640x480(benchmark::State& state) {
    static fx::TempDir dir;
    std::vector<std::uint16_t> words(640 * 480);
    // The product wraps at 16 bits: i = 1772 gives 65564, stored as 28. As 37 is odd, every 16-bit
    // value turns up within the first 65,536 words.
    for (std::size_t i = 0; i < words.size(); ++i) words[i] = static_cast<std::uint16_t>(i * 37);
    fx::WriteFile(dir / "pic.sti", fx::TrueColorSti(640, 480, words));
    TSti sti;
    if (sti.Open(dir / "pic.sti", 0) != rc::kOk) state.SkipWithError("Open failed");
    TBitmap bitmap;
    for (auto _ : state) {
        TStiDecoder(sti).RenderTrueColor(bitmap);
        benchmark::DoNotOptimize(bitmap.Width());
    }
}

BENCHMARK(BM_StiOpen7000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StiOpenDecodeAll7000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StiSheet7000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StiOpenRealFont)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StiOpenDecodeAllRealFont)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StiSheetRealFont)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StiTrueColor640x480)->Unit(benchmark::kMillisecond);

}  // namespace

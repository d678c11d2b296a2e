// Colour matching and page encoding of a 640 x 480 picture: the table-driven
// paths of TSti (MatchPixels, EncodePage) against a plain scan of the 256
// palette entries for every pixel (FindExactColor / FindNearestColor, and an
// encoder built on them). Each benchmark first checks that both give the
// same indices.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "formats/Sti.h"
#include "formats/StiEditor.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;

// The low byte of rgb goes first: 0x030201 is stored as 1, 2, 3. MakePicture copies the three in
// the opposite order into a pixel.
void SetEntry(TSti& sti, int i, std::uint32_t rgb) {
    sti.Palette[3 * i] = static_cast<std::uint8_t>(rgb);
    sti.Palette[3 * i + 1] = static_cast<std::uint8_t>(rgb >> 8);
    sti.Palette[3 * i + 2] = static_cast<std::uint8_t>(rgb >> 16);
}

// A palette of 256 random colours.
void RandomPalette(TSti& sti) {
    // The fixed seed gives every Setup the same palette, so the linear and table rows of a pair
    // work on equal data.
    std::mt19937 rng(7);
    for (int i = 0; i < 256; ++i) SetEntry(sti, i, rng() & 0xFFFFFF);
}

enum class Kind {
    Sprite,    // palette colours in runs, one pixel in ten of a colour outside it
    Gradient,  // a smooth true-colour picture: nearly every pixel a new colour
};

// Equal palettes and kinds give equal pictures, as the seed is fixed. The palette must be filled
// before the call, since sprite pixels are copied from it.
TBitmap MakePicture(const TSti& sti, Kind kind) {
    TBitmap bmp;
    bmp.SetPixelFormat(TPixelFormat::pf24bit);
    bmp.SetSize(kWidth, kHeight);
    std::mt19937 rng(11);
    for (int y = 0; y < kHeight; ++y) {
        std::uint8_t* row = bmp.ScanLine(y);
        int entry = 0;
        for (int x = 0; x < kWidth; ++x) {
            std::uint8_t* p = row + 3 * x;
            if (kind == Kind::Gradient) {
                // Dividing by the last coordinate makes two ramps span 0 to 255: x = 639 gives 639
                // * 255 / 639 = 255. The third component wraps at 256 instead.
                p[2] = static_cast<std::uint8_t>(x * 255 / (kWidth - 1));
                p[1] = static_cast<std::uint8_t>(y * 255 / (kHeight - 1));
                p[0] = static_cast<std::uint8_t>((x * 3 + y * 5) & 0xFF);
                continue;
            }
            // A new entry is drawn at x = 0, 8, 16 and so on, so the starting 0 never colours a
            // pixel.
            if (x % 8 == 0) entry = static_cast<int>(rng() % 256);
            if (rng() % 10 == 0) {
                p[0] = p[1] = p[2] = static_cast<std::uint8_t>(rng());
                p[1] ^= 0x55;
            } else {
                p[2] = sti.Palette[3 * entry];
                p[1] = sti.Palette[3 * entry + 1];
                p[0] = sti.Palette[3 * entry + 2];
            }
        }
    }
    return bmp;
}

void LinearIndices(TSti& sti, const TBitmap& bmp, std::vector<std::uint8_t>& out) {
    // The size comes from the constants, not from the bitmap, so the picture must be exactly as
    // large as MakePicture makes it.
    out.resize(static_cast<std::size_t>(kWidth) * kHeight);
    for (int y = 0; y < kHeight; ++y) {
        const std::uint8_t* row = bmp.ScanLine(y);
        for (int x = 0; x < kWidth; ++x)
            out[static_cast<std::size_t>(y) * kWidth + x] = TStiEditor(sti).MatchColor(row + 3 * x);
    }
}

// The encoder with one plain palette scan per pixel and per run test.
std::vector<std::uint8_t> LinearEncode(TSti& sti, const TBitmap& bmp, std::uint32_t& length) {
    const int w = bmp.Width(), h = bmp.Height();
    // Alternating clear and coloured pixels cost most: three bytes for two pixels, plus the
    // closing 0. At a width of 640 that is 961 of the 1280 bytes a row has here.
    std::vector<std::uint8_t> out(static_cast<std::size_t>(2) * w * h);
    std::size_t n = 0;
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* row = bmp.ScanLine(y);
        int x = 0;
        // Each pass writes clear runs, then one literal run. Indices 0 0 7 9 0 in a row of five
        // become 0x82, 2, 7, 9, then 0x81, 0.
        do {
            // A run byte covers at most 127 pixels, so 130 clear ones become 0xFF and 0x83.
            for (;;) {
                int t = 0;
                while (x < w && TStiEditor(sti).MatchColor(row + 3 * x) == 0 && t < 127) ++x, ++t;
                if (t == 0) break;
                out[n++] = static_cast<std::uint8_t>(0x80 + t);
            }
            // The count precedes its values but is known only after them, so its byte is reserved
            // here. When clear pixels reached the row's end it becomes 0 and closes the row.
            const std::size_t at = n++;
            int k = 0;
            std::uint8_t v;
            while (x < w && (v = TStiEditor(sti).MatchColor(row + 3 * x)) != 0 && k < 127) {
                out[n++] = v;
                ++x, ++k;
            }
            out[at] = static_cast<std::uint8_t>(k);
            // A literal run that reaches the edge ends the outer loop, so the closing 0 is added
            // here; otherwise the row would have none.
            if (k > 0 && x == w) out[n++] = 0;
        } while (x < w);
    }
    length = static_cast<std::uint32_t>(n);
    return out;
}

struct Setup {
    TSti sti;
    TBitmap bmp;
    Setup(Kind kind, bool nearest) {
        RandomPalette(sti);
        sti.NearestMatch = nearest ? 1 : 0;
        bmp = MakePicture(sti, kind);
    }
    bool Agree() {
        std::vector<std::uint8_t> a, b;
        LinearIndices(sti, bmp, a);
        TStiEditor(sti).MatchPixels(bmp, b);
        return a == b;
    }
};

void Match(benchmark::State& state, Kind kind, bool nearest, bool fast) {
    Setup s(kind, nearest);
    if (!s.Agree()) {
        state.SkipWithError("table-driven matching differs from the linear scan");
        return;
    }
    std::vector<std::uint8_t> indices;
    // The agreement check ran before the loop and is not timed. The index vector outlives the
    // iterations, so LinearIndices finds it at full size from the second on.
    for (auto _ : state) {
        if (fast)
            TStiEditor(s.sti).MatchPixels(s.bmp, indices);
        else
            LinearIndices(s.sti, s.bmp, indices);
        benchmark::DoNotOptimize(indices.data());
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

void Encode(benchmark::State& state, Kind kind, bool nearest, bool fast) {
    Setup s(kind, nearest);
    std::uint32_t la = 0, lb = 0;
    const std::vector<std::uint8_t> a = LinearEncode(s.sti, s.bmp, la);
    const std::vector<std::uint8_t> b = TStiEditor(s.sti).EncodePage(s.bmp, lb);
    // Only the first la bytes are compared, since LinearEncode returns its whole buffer with
    // unused bytes behind them.
    if (la != lb || !std::equal(a.begin(), a.begin() + la, b.begin())) {
        state.SkipWithError("EncodePage differs from the linear encoder");
        return;
    }
    for (auto _ : state) {
        std::uint32_t length = 0;
        // The vector is made anew in every iteration, so its allocation is part of both timings.
        std::vector<std::uint8_t> data =
            fast ? TStiEditor(s.sti).EncodePage(s.bmp, length) : LinearEncode(s.sti, s.bmp, length);
        benchmark::DoNotOptimize(data.data());
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

}  // namespace

// The two flags are nearest, then fast. Neighbouring Linear and Table rows differ only in fast, so
// their times compare directly.
BENCHMARK_CAPTURE(Match, ExactSpriteLinear, Kind::Sprite, false, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Match, ExactSpriteTable, Kind::Sprite, false, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Match, ExactGradientLinear, Kind::Gradient, false, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Match, ExactGradientTable, Kind::Gradient, false, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Match, NearestSpriteLinear, Kind::Sprite, true, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Match, NearestSpriteTable, Kind::Sprite, true, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Match, NearestGradientLinear, Kind::Gradient, true, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Match, NearestGradientTable, Kind::Gradient, true, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Encode, ExactSpriteLinear, Kind::Sprite, false, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Encode, ExactSpriteTable, Kind::Sprite, false, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Encode, NearestGradientLinear, Kind::Gradient, true, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Encode, NearestGradientTable, Kind::Gradient, true, true)->Unit(benchmark::kMillisecond);

// Ratios of nearest colour matching: the plain scan of the 256 entries for
// every pixel (FindNearestColor) over the whole-picture matcher
// (MatchPixels), on palettes that are hard for any index (256 dark colours
// near black, one colour 256 times, a grey ramp, random colours) with
// pictures of new colours in every pixel, and on real pictures: the sheets
// of the real images against their own palettes.
#include <random>

#include "Inputs.h"
#include "Ratio.h"
#include "formats/Sti.h"
#include "formats/StiDecoder.h"
#include "formats/StiEditor.h"

namespace {

using bench::AtLeast;

// The size fixes the cost of a synthetic row: 640 * 480 is 307,200 pixels, and a plain scan of 256
// entries for each comes to about 78.6 million entry visits per picture. The gradient also divides
// by kWidth - 1 and kHeight - 1, so both must stay above 1.
constexpr int kWidth = 640;
constexpr int kHeight = 480;

// Writes entry i as three bytes in the order r, g, b, starting at 3 * i: entry 2 fills bytes 6 to
// 8. Values must already lie in 0 to 255, since the casts keep just the low eight bits.
void SetEntry(TSti& sti, int i, int r, int g, int b) {
    sti.Palette[3 * i] = static_cast<std::uint8_t>(r);
    sti.Palette[3 * i + 1] = static_cast<std::uint8_t>(g);
    sti.Palette[3 * i + 2] = static_cast<std::uint8_t>(b);
}

enum class TPalette { DarkNearBlack, OneColour, GreyRamp, Random };
enum class TPicture { Noise, Gradient };

// Fills all 256 entries, so nothing of the palette's former content takes part in a match. The
// generator is seeded anew on each call, so a row gets the same palette each time it runs.
void MakePalette(TSti& sti, TPalette kind) {
    std::mt19937 rng(5);
    for (int i = 0; i < 256; ++i) {
        switch (kind) {
            case TPalette::DarkNearBlack:
                // The remainder keeps each channel in 0 to 11, which crowds 256 entries into 12 *
                // 12 * 12 = 1,728 possible colours; duplicates may occur.
                SetEntry(sti, i, static_cast<int>(rng() % 12), static_cast<int>(rng() % 12),
                         static_cast<int>(rng() % 12));
                break;
            case TPalette::OneColour:
                // With equal entries each pixel is equally far from all 256, so the result depends
                // on the tie rule alone. The comparison in MatchRow then demands that the matcher
                // settles ties on the same index as the scan.
                SetEntry(sti, i, 90, 40, 200);
                break;
            case TPalette::GreyRamp:
                SetEntry(sti, i, i, i, i);
                break;
            case TPalette::Random:
                SetEntry(sti, i, static_cast<int>(rng() & 255), static_cast<int>(rng() & 255),
                         static_cast<int>(rng() & 255));
                break;
        }
    }
}

TBitmap MakePicture(TPicture kind) {
    TBitmap bmp;
    bmp.SetPixelFormat(TPixelFormat::pf24bit);
    bmp.SetSize(kWidth, kHeight);
    std::mt19937 rng(9);
    for (int y = 0; y < kHeight; ++y) {
        std::uint8_t* p = bmp.ScanLine(y);
        for (int x = 0; x < kWidth; ++x, p += 3) {
            if (kind == TPicture::Noise) {
                // One draw supplies all three channels from its low 24 bits: 0x00123456 gives p[0]
                // = 0x56, p[1] = 0x34 and p[2] = 0x12.
                const std::uint32_t v = rng();
                p[0] = static_cast<std::uint8_t>(v), p[1] = static_cast<std::uint8_t>(v >> 8),
                p[2] = static_cast<std::uint8_t>(v >> 16);
            } else {
                // Scales x so that both ends of the range are reached: x = 0 gives 0, x = 320
                // gives 127 and x = 639 gives 255. The next line does the same down the rows.
                p[2] = static_cast<std::uint8_t>(x * 255 / (kWidth - 1));
                p[1] = static_cast<std::uint8_t>(y * 255 / (kHeight - 1));
                // Moves by 3 from one pixel to the next and wraps at 256, so neighbours in a row
                // always differ in colour even where p[2] stays the same. At x = 100, y = 10 the
                // sum 350 becomes 94.
                p[0] = static_cast<std::uint8_t>((x * 3 + y * 5) & 0xFF);
            }
        }
    }
    return bmp;
}

void Linear(TSti& sti, const TBitmap& bmp, std::vector<std::uint8_t>& out) {
    // After the first call the size no longer changes, so the timed repeats write into memory that
    // is already there.
    out.resize(static_cast<std::size_t>(bmp.Width()) * static_cast<std::size_t>(bmp.Height()));
    std::size_t k = 0;
    for (int y = 0; y < bmp.Height(); ++y) {
        const std::uint8_t* row = bmp.ScanLine(y);
        // The step of three bytes requires a 24-bit picture. Results go out row by row without
        // padding, the layout that MatchRow compares with the output of MatchPixels.
        for (int x = 0; x < bmp.Width(); ++x) out[k++] = TStiEditor(sti).FindNearestColor(row + 3 * x);
    }
}

void MatchRow(benchmark::State& state, TSti& sti, const TBitmap& bmp, const std::string& input, double goal,
              const char* what) {
    // Set before either method runs, so that the scan and the matcher work under the same setting.
    sti.NearestMatch = 1;
    std::vector<std::uint8_t> a, b;
    // Both results are computed once before the timing and must agree in every index; a faster
    // matcher with other answers gets an error instead of a ratio.
    Linear(sti, bmp, a);
    TStiEditor(sti).MatchPixels(bmp, b);
    if (a != b) {
        state.SkipWithError("the matcher differs from the linear scan");
        return;
    }
    // The slow scan is the subject and the matcher the yardstick, so a larger ratio is better and
    // the goal is a lower bound: 50 ms against 5 ms gives 10.
    const auto t = bench::TimePair(
        state, [&] { Linear(sti, bmp, a); }, [&] { TStiEditor(sti).MatchPixels(bmp, b); });
    char detail[96];
    std::snprintf(detail, sizeof detail, "linear %.3f ms, matcher %.3f ms", t.subject * 1e3, t.yardstick * 1e3);
    bench::Report(state, {what, input, t.subject / t.yardstick, AtLeast(goal), detail});
}

void SyntheticRow(benchmark::State& state, TPalette palette, TPicture picture, const std::string& input) {
    TSti sti;
    MakePalette(sti, palette);
    // The goal of 1.0 asks just that the matcher is no slower than the scan on these palettes. The
    // temporary picture lives until MatchRow returns, so passing it by reference is sound.
    MatchRow(state, sti, MakePicture(picture), input, 1.0, "nearest colour: linear / matcher, any palette");
}

void RealRow(benchmark::State& state, const char* file) {
    const std::string path = bench::RealFile(file);
    TSti sti;
    // The empty path is tested first, so Open runs only with a real name. A file that fails to
    // open skips the row with the same message.
    if (path.empty() || sti.Open(path, 0) != rc::kOk) {
        state.SkipWithError("no real data (set VELMORA_REALDATA or place ../shared/realdata)");
        return;
    }
    TBitmap sheet;
    // The sheet is drawn with the palette it is then matched against, unlike the synthetic
    // pictures, whose colours are chosen independently of theirs.
    TStiDecoder(sti).RenderSheet(sheet);
    MatchRow(state, sti, sheet, file, 5.0, "nearest colour: linear / matcher, real pictures");
}

void BM_Ratio_Nearest_DarkNoise(benchmark::State& s) {
    SyntheticRow(s, TPalette::DarkNearBlack, TPicture::Noise, "dark palette, noise");
}
void BM_Ratio_Nearest_DarkGradient(benchmark::State& s) {
    SyntheticRow(s, TPalette::DarkNearBlack, TPicture::Gradient, "dark palette, gradient");
}
void BM_Ratio_Nearest_OneColourNoise(benchmark::State& s) {
    SyntheticRow(s, TPalette::OneColour, TPicture::Noise, "one colour 256 times, noise");
}
void BM_Ratio_Nearest_GreyNoise(benchmark::State& s) {
    SyntheticRow(s, TPalette::GreyRamp, TPicture::Noise, "grey ramp, noise");
}
void BM_Ratio_Nearest_RandomNoise(benchmark::State& s) {
    SyntheticRow(s, TPalette::Random, TPicture::Noise, "random palette, noise");
}
void BM_Ratio_Nearest_RandomGradient(benchmark::State& s) {
    SyntheticRow(s, TPalette::Random, TPicture::Gradient, "random palette, gradient");
}
void BM_Ratio_Nearest_RealFont(benchmark::State& s) { RealRow(s, "FONT10ARIAL.sti"); }
void BM_Ratio_Nearest_RealAddons(benchmark::State& s) { RealRow(s, "save-load-addons.sti"); }
void BM_Ratio_Nearest_RealTab(benchmark::State& s) { RealRow(s, "loadscreentab.sti"); }
void BM_Ratio_Nearest_RealNotFound(benchmark::State& s) { RealRow(s, "not-found-big.sti"); }

}  // namespace

// Manual time means the library reports the durations handed to it, not the length of its loop.
// The fixed count bounds the run, as each iteration includes a full linear scan.
BENCHMARK(BM_Ratio_Nearest_DarkNoise)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);
BENCHMARK(BM_Ratio_Nearest_DarkGradient)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);
BENCHMARK(BM_Ratio_Nearest_OneColourNoise)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);
BENCHMARK(BM_Ratio_Nearest_GreyNoise)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);
BENCHMARK(BM_Ratio_Nearest_RandomNoise)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);
BENCHMARK(BM_Ratio_Nearest_RandomGradient)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);
BENCHMARK(BM_Ratio_Nearest_RealFont)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);
// Here the library picks the number of iterations itself, repeating until about half a second of
// measured time has gathered.
BENCHMARK(BM_Ratio_Nearest_RealAddons)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_Ratio_Nearest_RealTab)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_Ratio_Nearest_RealNotFound)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(0.5);

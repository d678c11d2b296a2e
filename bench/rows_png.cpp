// PNG rows: `velmora-cli extract --png` of the 7,108-page font against
// `velmora-cli extract` to BMP files (child processes, alternating, into
// folders emptied before each run), and the program's PNG decoding against
// Qt's PNG reader on the same bytes: every page of the font as a palette PNG,
// and the font's sheet. On the real font when it is there, and on a
// generated font of as many pages.
#include <QImage>
#include <cstdlib>
#include <filesystem>

#include "Inputs.h"
#include "Ratio.h"
#include "formats/Sti.h"
#include "formats/StiDecoder.h"
#include "platform/Png.h"
#include "support/Cli.h"

namespace {

using bench::AtMost;

// Takes seconds and prints milliseconds with one decimal: 0.0123 becomes "12.3 ms".
std::string Ms(double seconds) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f ms", seconds * 1e3);
    return buf;
}

// Builds one shell command, so the program path and each argument are quoted to survive spaces.
// Output is discarded, which keeps it out of the benchmark's own report. The result is the raw
// status of std::system, fit only for a comparison with zero. The shell's start is part of the
// time, equally for both sides of a ratio.
int RunCli(const std::vector<std::string>& args) {
    std::string command = fx::ShellQuote(VELMORA_CLI);
    for (const std::string& a : args) command += " " + fx::ShellQuote(a);
    return std::system((command + " >/dev/null 2>&1").c_str());
}

void ExtractRow(benchmark::State& state, const std::string& path, const std::string& input) {
    if (path.empty()) {
        state.SkipWithError("no real data (set VELMORA_REALDATA or place ../shared/realdata)");
        return;
    }
    const std::string pngDir = bench::Scratch() / "extract-png";
    const std::string bmpDir = bench::Scratch() / "extract-bmp";
    // Removes the folder with its content and makes it again, so each run creates new files and
    // never overwrites old ones. It is called outside the timed sections, so the deletion does not
    // count.
    auto fresh = [](const std::string& dir) {
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    };
    // Statuses are joined with OR, so one failed run out of many leaves it nonzero and the row
    // ends in an error after the loop.
    int status = 0;
    std::vector<double> png, bmp;
    // Flips after each iteration so that neither format always runs second and profits from a file
    // cache the other has warmed.
    bool pngFirst = true;
    for (auto _ : state) {
        fresh(pngDir);
        fresh(bmpDir);
        const auto runPng = [&] { status |= RunCli({"extract", path, "--png", "-C", pngDir}); };
        const auto runBmp = [&] { status |= RunCli({"extract", path, "-C", bmpDir}); };
        double tp, tb;
        if (pngFirst) {
            tp = bench::Seconds(runPng);
            tb = bench::Seconds(runBmp);
        } else {
            tb = bench::Seconds(runBmp);
            tp = bench::Seconds(runPng);
        }
        pngFirst = !pngFirst;
        png.push_back(tp);
        bmp.push_back(tb);
        // The library gets the time of both runs together; the reported ratio comes from the two
        // vectors instead.
        state.SetIterationTime(tp + tb);
    }
    if (status != 0) {
        state.SkipWithError("velmora-cli extract failed");
        return;
    }
    // The ratio is taken between the two medians, so a single disturbed run has little weight.
    // Medians of 120 ms and 100 ms give 1.2, within the limit of 1.5.
    const double p = bench::Median(png), b = bench::Median(bmp);
    bench::Report(state, {"velmora-cli extract --png / extract to BMP", input, p / b, AtMost(1.5),
                          "PNG " + Ms(p) + ", BMP " + Ms(b)});
}

// Every page of the image as the palette PNG that extract --png writes, and
// the sheet as sheet --png writes it.
std::vector<std::vector<std::uint8_t>> PngsOf(const std::string& path, bool sheet) {
    TSti sti;
    std::vector<std::vector<std::uint8_t>> out;
    // An empty result stands for a missing path as well as a failed Open; DecodeRow turns it into
    // a skipped row.
    if (path.empty() || sti.Open(path, 0) != rc::kOk) return out;
    std::vector<std::uint8_t> indices;
    if (sheet) {
        int width = 0, height = 0;
        if (TStiDecoder(sti).RenderSheetIndices(indices, width, height) == rc::kOk)
            out.push_back(EncodePalettePng(width, height, indices, sti.Palette));
        return out;
    }
    for (int i = 0; i < sti.Pages().Count(); ++i) {
        const TStiRecord& page = *sti.Page(i);
        // Pages without an area or whose indices can't be decoded are left out, so the number of
        // files may be lower than the number of pages. The size test comes first and spares such
        // pages the decoding.
        if (int(page.Width) <= 0 || int(page.Height) <= 0 || TStiDecoder(sti).PageIndices(i, indices) != rc::kOk)
            continue;
        // Each page PNG carries its offsets, while the sheet above is encoded without any. The
        // encoder gets a pointer to this local, which outlives the call.
        const TPngOffset offset{page.OffsetX, page.OffsetY};
        out.push_back(EncodePalettePng(int(page.Width), int(page.Height), indices, sti.Palette, &offset));
    }
    return out;
}

void DecodeRow(benchmark::State& state, const std::string& path, const std::string& input, bool sheet) {
    // All files are encoded in memory before the timing starts, so neither encoding nor disk
    // access enters the ratio, and both readers see identical bytes.
    const std::vector<std::vector<std::uint8_t>> files = PngsOf(path, sheet);
    if (files.empty()) {
        state.SkipWithError("no input (set VELMORA_REALDATA or place ../shared/realdata)");
        return;
    }
    const auto t = bench::TimePair(
        state,
        [&] {
            // One sample covers the whole set: 71 ms for 7,108 pages is about 0.01 ms a page.
            for (const auto& f : files) {
                TPngImage png = DecodePng(f, "bench.png");
                // Marks the decoded data as used, so the optimiser can't drop the work being
                // timed. The Qt side does the same with its pixels.
                benchmark::DoNotOptimize(png.Indices.data());
            }
        },
        [&] {
            for (const auto& f : files) {
                QImage image;
                image.loadFromData(f.data(), static_cast<int>(f.size()), "PNG");
                benchmark::DoNotOptimize(image.constBits());
            }
        });
    bench::Report(state, {std::string("PNG decode / Qt's PNG reader, ") + (sheet ? "the sheet" : "every page"), input,
                          t.subject / t.yardstick, AtMost(1.0),
                          "decode " + Ms(t.subject) + ", Qt " + Ms(t.yardstick) + ", " + std::to_string(files.size()) +
                              " files"});
}

void BM_Ratio_ExtractPng_RealFont(benchmark::State& s) {
    ExtractRow(s, bench::RealFile("FONT10ARIAL.sti"), "real font");
}
void BM_Ratio_ExtractPng_Generated(benchmark::State& s) {
    // Uses the real font's page count, which keeps the two rows comparable, and needs no real
    // data.
    ExtractRow(s, bench::GeneratedFont(7108), "generated 7,108 pages");
}
void BM_Ratio_DecodePng_RealFontPages(benchmark::State& s) {
    DecodeRow(s, bench::RealFile("FONT10ARIAL.sti"), "real font", false);
}
void BM_Ratio_DecodePng_RealFontSheet(benchmark::State& s) {
    DecodeRow(s, bench::RealFile("FONT10ARIAL.sti"), "real font", true);
}
void BM_Ratio_DecodePng_GeneratedPages(benchmark::State& s) {
    DecodeRow(s, bench::GeneratedFont(7108), "generated 7,108 pages", false);
}

// An even count lets each order of the two formats run equally often: PNG first in iterations 1
// and 3, BMP first in 2 and 4.
BENCHMARK(BM_Ratio_ExtractPng_RealFont)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK(BM_Ratio_ExtractPng_Generated)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK(BM_Ratio_DecodePng_RealFontPages)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_Ratio_DecodePng_RealFontSheet)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_Ratio_DecodePng_GeneratedPages)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

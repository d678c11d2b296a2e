// Ratios of the STI rows: Open against one read of the file, decoding every
// page against Qt's reading of a BMP of the same pixels, the sheet against
// decoding its pages, and extraction time per page at 30,000 pages against
// 1,000. On the real 7,108-page font when it is there, and on generated fonts.
#include <unistd.h>

#include <QImage>
#include <filesystem>

#include "Inputs.h"
#include "Ratio.h"
#include "formats/FileIo.h"
#include "formats/Sti.h"
#include "formats/StiDecoder.h"
#include "formats/StiExporter.h"
#include "platform/Bmp.h"

namespace {

using bench::AtLeast;
using bench::AtMost;

// Takes seconds and prints milliseconds to three decimals, so 0.0123456 becomes "12.346 ms";
// snprintf cuts off a longer text at the buffer's end.
std::string Ms(double seconds) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3f ms", seconds * 1e3);
    return buf;
}
std::string Detail(const char* a, double ta, const char* b, double tb) {
    return std::string(a) + " " + Ms(ta) + ", " + b + " " + Ms(tb);
}

// The decoder is built anew on every call, so a timed run pays for its construction too. All pages
// go through the one bitmap, each replacing the last.
void DecodeAll(TSti& sti, TBitmap& bitmap) {
    TStiDecoder decoder(sti);
    for (int i = 0; i < sti.Pages().Count(); ++i) decoder.RenderPage(i, bitmap, 0, 0);
    benchmark::DoNotOptimize(bitmap.Width());
}

// One 24-bit BMP holding every page's pixels, page after page, in rows of 256.
std::vector<std::uint8_t> PagesAsOneBmp(TSti& sti, std::int64_t& pixels) {
    TBitmap page;
    std::vector<std::uint8_t> all;
    TStiDecoder decoder(sti);
    for (int i = 0; i < sti.Pages().Count(); ++i) {
        decoder.RenderPage(i, page, 0, 0);
        for (int y = 0; y < page.Height(); ++y)
            all.insert(all.end(), page.ScanLine(y), page.ScanLine(y) + page.RowBytes());
    }
    // Three bytes a pixel, as the pages are gathered in 24-bit form.
    pixels = static_cast<std::int64_t>(all.size() / 3);
    constexpr int kWidth = 256;
    TBitmap packed;
    packed.SetPixelFormat(TPixelFormat::pf24bit);
    // Rounds up so that a partly filled last row still gets its place: 1,000 pixels need (1000 +
    // 255) / 256 = 4 rows.
    packed.SetSize(kWidth, static_cast<int>((pixels + kWidth - 1) / kWidth));
    for (int y = 0; y < packed.Height(); ++y) {
        const std::size_t at = static_cast<std::size_t>(y) * kWidth * 3;
        // The last row may be short, and the min keeps the copy inside the gathered bytes: with
        // 1,000 pixels row 3 starts at byte 2,304 and takes 696 bytes, not 768.
        std::copy_n(all.begin() + static_cast<std::ptrdiff_t>(at), std::min<std::size_t>(kWidth * 3, all.size() - at),
                    packed.ScanLine(y));
    }
    return EncodeBmp24(packed);
}

// On false the state is already marked as skipped, and the caller must return without timing
// anything. An empty path stands for real data that was not found.
bool OpenOrSkip(benchmark::State& state, TSti& sti, const std::string& path) {
    if (path.empty()) {
        state.SkipWithError("no real data (set VELMORA_REALDATA or place ../shared/realdata)");
        return false;
    }
    if (sti.Open(path, 0) != rc::kOk) {
        state.SkipWithError("Open failed");
        return false;
    }
    return true;
}

void OpenRow(benchmark::State& state, const std::string& path, const std::string& input) {
    TSti sti;
    if (!OpenOrSkip(state, sti, path)) return;
    // The file has opened once by now, so the timed runs ignore the result code. They reopen it on
    // the same object.
    const auto t = bench::TimePair(
        state, [&] { benchmark::DoNotOptimize(sti.Open(path, 0)); },
        [&] {
            // The file object and the buffer are new in each run, so opening and allocating count
            // towards the yardstick as well.
            TInFile file;
            file.Open(path);
            std::vector<std::uint8_t> bytes = file.ReadAt(0, file.Size());
            benchmark::DoNotOptimize(bytes.data());
        });
    bench::Report(state, {"Open / one read of the whole file", input, t.subject / t.yardstick, AtMost(3),
                          Detail("Open", t.subject, "read", t.yardstick)});
}

void DecodeRow(benchmark::State& state, const std::string& path, const std::string& input) {
    TSti sti;
    if (!OpenOrSkip(state, sti, path)) return;
    std::int64_t pixels = 0;
    // Built before the timing starts, so neither side pays for making the BMP, and Qt reads it
    // from memory rather than from disk.
    const std::vector<std::uint8_t> bmp = PagesAsOneBmp(sti, pixels);
    TBitmap bitmap;
    const auto t = bench::TimePair(
        state,
        [&] {
            QImage image;
            image.loadFromData(bmp.data(), static_cast<int>(bmp.size()), "BMP");
            benchmark::DoNotOptimize(image.constBits());
        },
        [&] { DecodeAll(sti, bitmap); });
    // Qt is the subject here and our decoding the yardstick, so a higher ratio is better and the
    // limit is a lower bound: Qt at 15 ms against 10 ms gives 1.5, above 1.2.
    bench::Report(
        state, {"Qt loadFromData of the pixels as BMP / decode of every page", input, t.subject / t.yardstick,
                AtLeast(1.2), Detail("Qt", t.subject, "decode", t.yardstick) + ", " + std::to_string(pixels) + " px"});
}

void SheetRow(benchmark::State& state, const std::string& path, const std::string& input) {
    TSti sti;
    if (!OpenOrSkip(state, sti, path)) return;
    // Separate bitmaps, so the page decoding never resizes the one that holds the sheet.
    TBitmap sheet, page;
    const auto t = bench::TimePair(
        state,
        [&] {
            TStiDecoder(sti).RenderSheet(sheet);
            benchmark::DoNotOptimize(sheet.Height());
        },
        [&] { DecodeAll(sti, page); });
    bench::Report(state, {"sheet of all pages / decoding its pages", input, t.subject / t.yardstick, AtMost(1.3),
                          Detail("sheet", t.subject, "decode", t.yardstick)});
}

void BM_Ratio_Open_RealFont(benchmark::State& s) { OpenRow(s, bench::RealFile("FONT10ARIAL.sti"), "real font"); }
void BM_Ratio_Open_Generated(benchmark::State& s) { OpenRow(s, bench::GeneratedFont(7108), "generated 7,108 pages"); }
void BM_Ratio_Decode_RealFont(benchmark::State& s) { DecodeRow(s, bench::RealFile("FONT10ARIAL.sti"), "real font"); }
void BM_Ratio_Decode_Generated(benchmark::State& s) {
    DecodeRow(s, bench::GeneratedFont(7108), "generated 7,108 pages");
}
void BM_Ratio_Sheet_RealFont(benchmark::State& s) { SheetRow(s, bench::RealFile("FONT10ARIAL.sti"), "real font"); }
void BM_Ratio_Sheet_Generated(benchmark::State& s) { SheetRow(s, bench::GeneratedFont(7108), "generated 7,108 pages"); }

// Extraction of every page into an empty folder; per page at 30,000 pages
// over per page at 1,000.
void BM_Ratio_ExtractGrowth(benchmark::State& state) {
    // These counts choose the fonts and also divide the times below, so the two uses must stay in
    // step.
    constexpr int kSmall = 1000, kLarge = 30000;
    TSti small, large;
    if (small.Open(bench::GeneratedFont(kSmall), 0) != rc::kOk ||
        large.Open(bench::GeneratedFont(kLarge), 0) != rc::kOk) {
        state.SkipWithError("Open failed");
        return;
    }
    auto names = [](const TSti& sti) {
        TNameList list;
        for (int i = 0; i < sti.Pages().Count(); ++i) list.Add(sti.Pages()[i]);
        return list;
    };
    // The lists are made ahead of the runs, which leaves the gathering of names out of the
    // measured time.
    const TNameList smallNames = names(small), largeNames = names(large);
    // Each run writes into a new empty folder; the folders go after the runs.
    const std::string saved = std::filesystem::current_path().string();
    const std::string root = bench::Scratch() / "extract";
    int runs = 0;
    // Extract writes to the current folder, which belongs to the whole process, hence the switch
    // there and back. The counter is shared by both fonts, so no two runs get the same folder.
    auto extractInto = [&](TSti& sti, const TNameList& list) {
        const std::string dir = root + "/" + std::to_string(runs++);
        std::filesystem::create_directories(dir);
        std::filesystem::current_path(dir);
        benchmark::DoNotOptimize(TStiExporter(sti).Extract(list));
        // Going back before the next run lets a relative root resolve as before, and the process
        // is not left standing in a folder that is removed later.
        std::filesystem::current_path(saved);
    };
    const auto t = bench::TimePair(
        state, [&] { extractInto(large, largeNames); }, [&] { extractInto(small, smallNames); });
    std::filesystem::remove_all(root);
    // Each time is divided by its own page count first: 660 ms for 30,000 pages is 0.022 ms a
    // page, 20 ms for 1,000 is 0.020, and the ratio is 1.1. The undivided times would give 33.
    bench::Report(state, {"extract: time per page at 30,000 / at 1,000", "generated fonts",
                          (t.subject / kLarge) / (t.yardstick / kSmall), AtMost(1.2),
                          Detail("30,000", t.subject, "1,000", t.yardstick)});
}

}  // namespace

// With manual time the library adds up the seconds reported for each iteration, and MinTime asks
// for at least one second of them.
BENCHMARK(BM_Ratio_Open_RealFont)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_Ratio_Open_Generated)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_Ratio_Decode_RealFont)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_Ratio_Decode_Generated)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_Ratio_Sheet_RealFont)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_Ratio_Sheet_Generated)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
// A fixed count in place of a minimum time, as one run of each side extracts 31,000 pages and the
// folders stay on disk until the last run is over.
BENCHMARK(BM_Ratio_ExtractGrowth)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

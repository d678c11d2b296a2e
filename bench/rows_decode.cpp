// The page decoder's loops against one memcpy of what they write: every
// page of an image decoded into palette indices, and into blue, green,
// red, each page into its own part of one output buffer; the yardstick is
// one memcpy of a buffer of the same size, or (the rows "each page") one
// memcpy of each page's output, page after page. Also every page through
// RenderPage (a bitmap of the page's size each time). On the real font
// when it is there, and on a generated font.
#include <cstring>
#include <vector>

#include "Inputs.h"
#include "Ratio.h"
#include "formats/Sti.h"
#include "formats/StiDecoder.h"
#include "formats/StiDecode.h"

namespace {

// One page's encoded bytes and the place of its output. `data` points into the TSti's own record,
// so a span is good only while that image stays open and unchanged. `at` counts bytes, not pixels.
struct TPageSpan {
    const std::uint8_t* data;
    std::size_t length;
    int width, height;
    std::size_t at;  // where its pixels begin in the output
};

// Lays the pages end to end without gaps; `total` serves as the running offset and ends as the
// size of the whole output. At 3 bytes a pixel, pages of 10 x 12 and 8 x 12 begin at 0 and 360,
// and the total is 648.
std::vector<TPageSpan> Spans(const TSti& sti, std::size_t bytesPerPixel, std::size_t& total) {
    std::vector<TPageSpan> spans;
    total = 0;
    for (int i = 0; i < sti.Pages().Count(); ++i) {
        const TStiRecord& page = *sti.Page(i);
        // The smaller of the recorded length and the bytes really held, so that the span never
        // reaches past the end of Data.
        spans.push_back({page.Data.data(), std::min<std::size_t>(page.DataLength, page.Data.size()), page.Width,
                         page.Height, total});
        total += std::size_t(page.Width) * page.Height * bytesPerPixel;
    }
    return spans;
}

std::string Ms(double seconds) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3f ms", seconds * 1e3);
    return buf;
}

// kIndices takes one byte a pixel, the other two are measured against three.
enum class TInto { kIndices, kBgr, kRenderPage };

// Opens the image and prepares the buffers and palette outside the timing, then lets TimePair
// alternate the decoding with the copying. `eachPage` changes only the yardstick and the row's
// name.
void DecodeRow(benchmark::State& state, const std::string& path, const std::string& input, TInto into,
               bool eachPage = false) {
    TSti sti;
    if (path.empty()) {
        state.SkipWithError("no real data (set VELMORA_REALDATA or place ../shared/realdata)");
        return;
    }
    if (sti.Open(path, 0) != rc::kOk) {
        state.SkipWithError("Open failed");
        return;
    }
    std::size_t total = 0;
    const std::vector<TPageSpan> spans = Spans(sti, into == TInto::kIndices ? 1 : 3, total);
    // Both buffers are made once, so neither side pays for allocation. The slack lies beyond the
    // last page's pixels and is not part of `total`, so the memcpy does not copy it.
    std::vector<std::uint8_t> out(total + stidecode::kBufferSlack), copy(total + stidecode::kBufferSlack);
    stidecode::TStored colours[256];
    stidecode::StoredPalette(sti.Palette.data(), colours);
    TBitmap bitmap;
    int sound = 0;
    const auto t = bench::TimePair(
        state,
        [&] {
            // Reset on every run, so that the count reported is that of one pass over the pages
            // and not the sum of all iterations.
            sound = 0;
            if (into == TInto::kIndices) {
                for (const TPageSpan& s : spans)
                    sound += stidecode::DecodeIndices(s.data, s.length, s.width, s.height, out.data() + s.at);
            } else if (into == TInto::kBgr) {
                // Pages of up to kBufferedPixels pixels go through DecodeTwoPass, larger ones
                // through DecodeWhole, which is also passed the bytes of one packed row (30 for a
                // page 10 pixels wide). The product is taken in 64 bits so that large dimensions
                // cannot overflow an int.
                for (const TPageSpan& s : spans)
                    sound +=
                        std::int64_t(s.width) * s.height <= stidecode::kBufferedPixels
                            ? stidecode::DecodeTwoPass(s.data, s.length, s.width, s.height, out.data() + s.at, colours)
                            : stidecode::DecodeWhole(s.data, s.length, s.width, s.height, out.data() + s.at,
                                                     std::size_t(s.width) * 3, colours);
            } else {
                // RenderPage draws into `bitmap`, which is reused from page to page. `out` is not
                // written in this case; the yardstick copies it only for its size.
                for (int i = 0; i < sti.Pages().Count(); ++i)
                    sound += TStiDecoder(sti).RenderPage(i, bitmap, 0, 0) == rc::kOk;
            }
            benchmark::DoNotOptimize(out.data());
        },
        [&] {
            // Copies the same number of bytes as the single memcpy, since the spans have no gaps,
            // but pays for one call a page, as the decoder does.
            if (eachPage) {
                const std::size_t pixel = into == TInto::kIndices ? 1 : 3;
                for (const TPageSpan& s : spans)
                    std::memcpy(copy.data() + s.at, out.data() + s.at, std::size_t(s.width) * s.height * pixel);
            } else {
                std::memcpy(copy.data(), out.data(), total);
            }
            benchmark::DoNotOptimize(copy.data());
        });
    std::string what = into == TInto::kIndices ? "decode of every page into palette indices / one memcpy of them"
                       : into == TInto::kBgr   ? "decode of every page into BGR / one memcpy of them"
                                               : "RenderPage of every page / one memcpy of their BGR";
    // Report replaces an earlier row with the same name and input, so without this suffix the two
    // yardsticks on one image would overwrite each other.
    if (eachPage) what += ", each page";
    // A decode of 2.4 ms against a memcpy of 0.9 ms gives 2.67 and holds the goal of 3. The count
    // of sound pages is only shown; it does not affect the goal.
    bench::Report(state,
                  {what, input, t.subject / t.yardstick, bench::AtMost(3),
                   "decode " + Ms(t.subject) + ", memcpy " + Ms(t.yardstick) + " of " + std::to_string(total) +
                       " bytes, " + std::to_string(sound) + " of " + std::to_string(spans.size()) + " pages sound"});
}

void BM_Ratio_DecodeIndices_RealFont(benchmark::State& s) {
    DecodeRow(s, bench::RealFile("FONT10ARIAL.sti"), "real font", TInto::kIndices);
}
void BM_Ratio_DecodeBgr_RealFont(benchmark::State& s) {
    DecodeRow(s, bench::RealFile("FONT10ARIAL.sti"), "real font", TInto::kBgr);
}
void BM_Ratio_DecodeRenderPage_RealFont(benchmark::State& s) {
    DecodeRow(s, bench::RealFile("FONT10ARIAL.sti"), "real font", TInto::kRenderPage);
}
void BM_Ratio_DecodeBgrEachPage_RealFont(benchmark::State& s) {
    DecodeRow(s, bench::RealFile("FONT10ARIAL.sti"), "real font", TInto::kBgr, true);
}
void BM_Ratio_DecodeRenderPageEachPage_RealFont(benchmark::State& s) {
    DecodeRow(s, bench::RealFile("FONT10ARIAL.sti"), "real font", TInto::kRenderPage, true);
}
void BM_Ratio_DecodeBgrEachPage_Generated(benchmark::State& s) {
    DecodeRow(s, bench::GeneratedFont(7108), "generated 7,108 pages", TInto::kBgr, true);
}
void BM_Ratio_DecodeIndices_Generated(benchmark::State& s) {
    DecodeRow(s, bench::GeneratedFont(7108), "generated 7,108 pages", TInto::kIndices);
}
void BM_Ratio_DecodeBgr_Generated(benchmark::State& s) {
    DecodeRow(s, bench::GeneratedFont(7108), "generated 7,108 pages", TInto::kBgr);
}

}  // namespace

// With MinTime the library chooses the number of iterations and may call the function again with
// more of them until the manual times add up to a second. DecodeRow then opens the image anew, and
// the last call's row replaces the earlier ones.
BENCHMARK(BM_Ratio_DecodeIndices_RealFont)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_Ratio_DecodeBgr_RealFont)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_Ratio_DecodeRenderPage_RealFont)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_Ratio_DecodeBgrEachPage_RealFont)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_Ratio_DecodeRenderPageEachPage_RealFont)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_Ratio_DecodeBgrEachPage_Generated)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_Ratio_DecodeIndices_Generated)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_Ratio_DecodeBgr_Generated)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

// The thumbnail row: the 128-pixel thumbnail of the 7,108-page font (page 0,
// as a file manager asks for it) against one read of the whole file; the
// thumbnail reads only the header, palette and page 0, so it should take
// less. On the real font when it is there, and on a generated font of as
// many pages.
#include "Inputs.h"
#include "Ratio.h"
#include "formats/FileIo.h"
#include "formats/Results.h"
#include "thumbnailer/Thumbnail.h"

namespace {

std::string Ms(double seconds) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3f ms", seconds * 1e3);
    return buf;
}

void ThumbnailRow(benchmark::State& state, const std::string& path, const std::string& input) {
    TThumbnail thumbnail;
    if (path.empty()) {
        state.SkipWithError("no real data (set VELMORA_REALDATA or place ../shared/realdata)");
        return;
    }
    if (MakeThumbnail(path, 128, thumbnail) != rc::kOk) {
        state.SkipWithError("no thumbnail");
        return;
    }
    const auto t = bench::TimePair(
        state,
        [&] {
            MakeThumbnail(path, 128, thumbnail);
            benchmark::DoNotOptimize(thumbnail.Rgba.data());
        },
        [&] {
            TInFile file;
            file.Open(path);
            std::vector<std::uint8_t> bytes = file.ReadAt(0, file.Size());
            benchmark::DoNotOptimize(bytes.data());
        });
    bench::Report(state, {"thumbnail (128) / one read of the whole file", input, t.subject / t.yardstick,
                          bench::AtMost(1), "thumbnail " + Ms(t.subject) + ", read " + Ms(t.yardstick)});
}

void BM_Ratio_Thumbnail_RealFont(benchmark::State& s) {
    ThumbnailRow(s, bench::RealFile("FONT10ARIAL.sti"), "real font");
}
void BM_Ratio_Thumbnail_Generated(benchmark::State& s) {
    ThumbnailRow(s, bench::GeneratedFont(7108), "generated 7,108 pages");
}

BENCHMARK(BM_Ratio_Thumbnail_RealFont)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_Ratio_Thumbnail_Generated)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

// The palette entry of one pixel of an STI page. The page's runs are walked
// as the decoder draws them (StiRuns.h); the walk stops at the pixel, so its
// cost is that of the rows above it.
#include "formats/StiPixels.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "formats/Sti.h"
#include "formats/StiRuns.h"

namespace {

constexpr int kTransparentEntry = 0;

// Finds the entry at column x of row y; -1 until found.
struct TPixelFinder {
    const std::int64_t x, y;
    int entry = -1;
    bool Transparent(std::int64_t r, std::int64_t c, std::int64_t count) {
        if (r > y) return false;
        if (r == y && x >= c && x < c + count) {
            entry = kTransparentEntry;
            return false;
        }
        return true;
    }
    bool Literal(std::int64_t r, std::int64_t c, const std::uint8_t* indices, std::int64_t count) {
        if (r > y) return false;
        if (r == y && x >= c && x < c + count) {
            entry = indices[x - c];
            return false;
        }
        return true;
    }
};

}  // namespace

int PagePixelIndex(const TSti& sti, int page, int x, int y) {
    if (sti.IsTrueColor() || page < 0 || page >= sti.Pages().Count()) return -1;
    const TStiRecord& record = *sti.Page(page);
    const std::int64_t width = std::max<std::int64_t>(int(record.Width), 0);
    const std::int64_t height = std::max<std::int64_t>(int(record.Height), 0);
    if (x < 0 || y < 0 || x >= width || y >= height) return -1;
    TPixelFinder finder{x, y};
    WalkPageRuns(record.Data.data(), std::min<std::size_t>(record.DataLength, record.Data.size()), width, finder);
    return finder.entry;
}

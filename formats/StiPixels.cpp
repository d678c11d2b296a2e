// The palette entry of one pixel of an STI page. The page's runs are walked
// as the decoder walks them (Sti.cpp gives the encoding): row by row, a
// transparent run never ends a row, a literal run that fills the row does;
// runs reaching past the page's right edge paint nothing there. The walk
// stops at the pixel's row, so its cost is that of the rows above it.
#include "formats/StiPixels.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "formats/Sti.h"

namespace {
constexpr std::uint8_t kTransparentRunFlag = 0x80;
constexpr int kTransparentEntry = 0;
}  // namespace

int PagePixelIndex(const TSti& sti, int page, int x, int y) {
    if (sti.IsTrueColor() || page < 0 || page >= sti.Pages.Count()) return -1;
    const TStiRecord& record = *sti.Page(page);
    const std::int64_t width = std::max<std::int64_t>(record.Width, 0);
    const std::int64_t height = std::max<std::int64_t>(record.Height, 0);
    if (x < 0 || y < 0 || x >= width || y >= height) return -1;

    const std::uint8_t* data = record.Data.data();
    const std::size_t length = std::min<std::size_t>(record.DataLength, record.Data.size());
    std::size_t p = 0;
    std::int64_t r = 0;
    std::int64_t c = 0;
    while (p < length && r <= y) {
        const std::uint8_t b = data[p];
        std::size_t n;
        if (b & kTransparentRunFlag) {
            const int run = b - kTransparentRunFlag;
            if (r == y && x >= c && x < c + run) return kTransparentEntry;
            c += run;
            ++p;
            if (p >= length) break;
            if (data[p] & kTransparentRunFlag) continue;
            n = data[p];
            ++p;
        } else {
            n = b;
            ++p;
        }
        n = std::min(n, length - p);
        if (r == y && x >= c && x < c + static_cast<std::int64_t>(n)) return data[p + static_cast<std::size_t>(x - c)];
        c += static_cast<std::int64_t>(n);
        p += n;
        if (c >= width) {
            ++r;
            c = 0;
        }
    }
    return -1;
}

// An indexed image moved onto another palette: each entry's colour goes to
// its exact or nearest entry of the new palette, page by page.
#include <algorithm>
#include <limits>
#include <memory>

#include "formats/Sti.h"

std::array<std::uint8_t, 256> RemapTable(const std::array<std::uint8_t, kStiPaletteSize>& from,
                                         const std::array<std::uint8_t, kStiPaletteSize>& to) {
    std::array<std::uint8_t, 256> table{};
    for (int i = 1; i < 256; ++i) {
        const std::uint8_t* c = from.data() + 3 * i;
        int best = std::numeric_limits<int>::max();
        for (int j = 1; j < 256 && best != 0; ++j) {
            const std::uint8_t* e = to.data() + 3 * j;
            const int dr = int(c[0]) - int(e[0]), dg = int(c[1]) - int(e[1]), db = int(c[2]) - int(e[2]);
            const int d = dr * dr + dg * dg + db * db;
            if (d < best) {
                best = d;
                table[i] = static_cast<std::uint8_t>(j);
            }
        }
    }
    return table;
}

rc TSti::RemapOnto(const TStiPalette::TBytes& palette) {
    if (IsTrueColor()) return rc::kTrueColor;
    const std::array<std::uint8_t, 256> table = RemapTable(Palette, palette);
    std::vector<std::uint8_t> indices;
    for (int i = 0; i < Pages.Count(); ++i) {
        const rc read = PageIndices(i, indices);
        if (read != rc::kOk) return read;
        bool changed = false;
        for (std::uint8_t& v : indices) {
            const std::uint8_t to = table[v];
            changed |= to != v;
            v = to;
        }
        if (!changed) continue;
        const TStiRecord& old = *Page(i);
        auto page = std::make_unique<TStiRecord>();
        page->Data = EncodeIndices(indices, old.Width, old.Height, page->DataLength);
        page->Width = old.Width;
        page->Height = old.Height;
        page->OffsetX = old.OffsetX;
        page->OffsetY = old.OffsetY;
        StorePage(std::move(page), i);
    }
    Palette = palette;
    return rc::kOk;
}

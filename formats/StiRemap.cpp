// An indexed image moved onto another palette: each entry's colour goes to
// its exact or nearest entry of the new palette, page by page.
#include <algorithm>
#include <memory>

#include "formats/PaletteMaker.h"
#include "formats/Sti.h"
#include "formats/StiDecoder.h"
#include "formats/StiEditor.h"
#include "formats/StiLayout.h"

std::array<std::uint8_t, 256> RemapTable(const std::array<std::uint8_t, kStiPaletteSize>& from,
                                         const std::array<std::uint8_t, kStiPaletteSize>& to) {
    std::array<std::uint8_t, 256> table{};
    // Entry 0 stays the see-through one: no colour is moved onto it.
    for (int i = 1; i < 256; ++i) table[i] = static_cast<std::uint8_t>(NearestEntry(EntryColour(from, i), to, 1));
    return table;
}

rc TStiEditor::RemapOnto(const TStiPalette::TBytes& palette) {
    if (sti_.IsTrueColor()) return rc::kTrueColor;
    const std::array<std::uint8_t, 256> table = RemapTable(sti_.Palette, palette);
    const TStiDecoder decoder(sti_);
    std::vector<std::uint8_t> indices;
    for (int i = 0; i < sti_.Pages().Count(); ++i) {
        const rc read = decoder.PageIndices(i, indices);
        if (read != rc::kOk) return read;
        bool changed = false;
        for (std::uint8_t& v : indices) {
            const std::uint8_t to = table[v];
            changed |= to != v;
            v = to;
        }
        if (!changed) continue;
        const TStiRecord& old = *sti_.Page(i);
        TStiRecord page;
        page.Data = EncodeIndices(indices, old.Width, old.Height, page.DataLength);
        page.Width = old.Width;
        page.Height = old.Height;
        page.OffsetX = old.OffsetX;
        page.OffsetY = old.OffsetY;
        StorePage(std::move(page), i);
    }
    sti_.Palette = palette;
    return rc::kOk;
}

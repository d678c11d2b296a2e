// STI images: the claims of an image opened, held against what its data can
// describe (formats/Limits.h).
#include <algorithm>

#include "formats/Limits.h"
#include "formats/Sti.h"

namespace {

// Prints a negative side as 0, so a refusal gives the size the check works with.
std::string Side(std::int64_t v) { return std::to_string(v < 0 ? 0 : v); }

}  // namespace

// Returns rc::kOk with the pages kept, or rc::kNotSti with the reason after dropping them all, so
// a refused image has no pages left to draw.
TResult TSti::CheckClaims() {
    std::string refusal;
    const auto floor = [] {
        return "and more than the " + std::to_string(limits::kClaimFloorPixels) + " pixels allowed beyond that";
    };
    if (IsTrueColor()) {
        // Page(0) is read below, so an image without pages has to leave here.
        if (names_.Empty()) return rc::kOk;
        // Clamped before multiplying: sides of -2 and -3 would otherwise claim 6 pixels.
        const std::int64_t w = PictureWidth() < 0 ? 0 : PictureWidth();
        const std::int64_t h = PictureHeight() < 0 ? 0 : PictureHeight();
        const std::int64_t bytes = static_cast<std::int64_t>(Page(0)->Data.size());
        if (!limits::ClaimTooLarge(w * h, limits::TrueColorPixelsOf(bytes))) return rc::kOk;
        refusal = "the 16-bit picture claims " + Side(w) + " x " + Side(h) + " pixels, more than its " +
                  std::to_string(bytes) + " bytes of data hold (2 a pixel) " + floor();
    } else {
        // LoadPages noted the first page that claims too much.
        if (overclaim_ >= 0 && overclaim_ < names_.Count()) {
            const int i = overclaim_;
            const TStiRecord& page = *Page(i);
            const std::int64_t w = int(page.Width);
            const std::int64_t h = int(page.Height);
            refusal = "page " + std::to_string(i) + " claims " + Side(w) + " x " + Side(h) + " pixels, more than its " +
                      std::to_string(page.DataLength) + " bytes of data can describe (127 a byte) " + floor();
        }
        if (refusal.empty()) return rc::kOk;
    }
    // Only after the text is complete, since it is built from the page's own fields.
    ClearPages();
    return {rc::kNotSti, refusal};
}

// A name listed twice counts twice and an unknown one adds nothing: a 640 x 480 page named twice
// gives 614400.
std::uint64_t TSti::ClaimedPixels(const TNameList& names) const {
    std::uint64_t total = 0;
    const TNameIndex pages(names_);  // each name found as IndexOfText finds it
    for (int i = 0; i < names.Count(); ++i) {
        const int index = pages.IndexOfText(names[i]);
        if (index < 0) continue;
        const std::int64_t w = IsTrueColor() ? PictureWidth() : int(Page(index)->Width);
        const std::int64_t h = IsTrueColor() ? PictureHeight() : int(Page(index)->Height);
        // Both sides are tested because the product of two negative ones would be positive.
        if (w > 0 && h > 0) total += static_cast<std::uint64_t>(w * h);
    }
    return total;
}

std::uint64_t TSti::SheetPixelsAtMost() const {
    if (IsTrueColor()) {
        const std::int64_t w = PictureWidth(), h = PictureHeight();
        return w > 0 && h > 0 ? static_cast<std::uint64_t>(w * h) : 0;
    }
    // Every page in a band of its own: the most rows a sheet can take.
    std::uint64_t rows = 1;
    // Each page takes its height plus one row, a negative height counting as 0: heights 10 and 20
    // give 1 + 11 + 21 = 33 rows.
    for (const TStiRecord& page : pages_) rows += static_cast<std::uint64_t>(std::max(int(page.Height), 0)) + 1;
    return rows * kSheetWidth;
}

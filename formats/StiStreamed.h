// The pages that extract writes a row at a time, as their rows are
// decoded, instead of holding the whole picture: palette pages of more than
// 4096 x 4096 pixels (a 48 MB bitmap, 16 MB of indices).
#pragma once

#include <cstdint>

#include "formats/Sti.h"

inline constexpr std::int64_t kStreamedPagePixels = std::int64_t(1) << 24;

inline bool IsStreamedPage(const TSti& sti, int index) {
    return !sti.IsTrueColor() && index >= 0 && index < sti.Pages().Count() &&
           std::int64_t(sti.Page(index)->Width) * sti.Page(index)->Height > kStreamedPagePixels;
}

// The walk through one indexed page's runs (the page data layout is in
// StiLayout.h), shared by the clipped decoder (StiRender.cpp), the palette
// index of every pixel (StiPng.cpp) and of one pixel (StiPixels.cpp). The
// unclipped decoder of pages inside the bitmap keeps a loop of its own, tuned
// for speed, that gives up on any page this walk would have to clip.
//
// The rules, as the decoder draws them: rows are filled left to right; a
// transparent run never ends a row, and consecutive transparent runs stay on
// one row; a literal run that reaches the page's width ends the row; a run
// cut short by the end of the data gives what the data hold. Runs may reach
// past the right edge and rows past the height: the visitor clips.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "formats/StiLayout.h"

// Calls visit.Transparent(r, c, count) for a run of palette entry 0 and
// visit.Literal(r, c, indices, count) for a run of entries, with r, c the
// page row and column where the run begins. A visitor that returns false
// ends the walk.
template <class Visitor>
void WalkPageRuns(const std::uint8_t* data, std::size_t length, std::int64_t width, Visitor& visit) {
    std::size_t p = 0;
    std::int64_t r = 0, c = 0;
    while (p < length) {
        const std::uint8_t b = data[p];
        std::size_t n;
        if (b & sti::kTransparentRun) {
            const int run = b - sti::kTransparentRun;
            if (!visit.Transparent(r, c, run)) return;
            c += run;
            ++p;
            if (p >= length) break;
            if (data[p] & sti::kTransparentRun) continue;
            n = data[p];
            ++p;
        } else {
            n = b;
            ++p;
        }
        n = std::min(n, length - p);
        if (!visit.Literal(r, c, data + p, static_cast<std::int64_t>(n))) return;
        c += static_cast<std::int64_t>(n);
        p += n;
        if (c >= width) {
            ++r;
            c = 0;
        }
    }
}

// The palette entry of one pixel of an STI page, read from the page's
// transparent-run data without decoding the page.
#pragma once

class TSti;

// The palette index (0 to 255) that RenderPage paints at column x, row y of
// page `page`; -1 for a 16-bit image, a page index or point outside the
// page, or a pixel that the page's data do not reach (a cut-short page).
// Reads only inside the page's data.
int PagePixelIndex(const TSti& sti, int page, int x, int y);

// The words of a refusal of an STI image by the readers that make a picture
// of it for other programs (the thumbnailer, the GdkPixbuf loader, through
// TStiFrames): what is wrong with the file, naming the page and the claim,
// so that "does not begin with STCI" is said only of a file that does not.
#pragma once

#include <cstdint>
#include <string>

#include "formats/Results.h"

class TSti;

namespace reasons {

// Why TSti::Open refused a file of `fileBytes` bytes with `opened`: the
// open's own detail (a claim beyond the data, the system's read error)
// where it gave one; else a header shorter than the file's 64 bytes, or
// first bytes that are not "STCI"; else the result's text.
std::string OpenRefused(const TResult& opened, std::uint64_t fileBytes);
// The image has no page at all.
std::string NoPage();
// Page `index` (or the 16-bit picture, index -1) has no pixels.
std::string NoPixels(int index, std::int64_t width, std::int64_t height);
// Page `index` claims more pixels than its `dataBytes` can describe (127
// pixels a byte at most).
std::string PageClaim(int index, std::int64_t width, std::int64_t height, std::uint64_t dataBytes);
// The 16-bit picture claims more pixels than its `dataBytes` hold (2 a pixel).
std::string PictureClaim(std::int64_t width, std::int64_t height, std::uint64_t dataBytes);
// The header counts `claimed` pages; the file holds entries for `held`.
std::string PageTableCut(int claimed, int held);
// Page `index`'s entry gives `claimed` bytes of data; the file holds `held`.
std::string PageDataCut(int index, std::uint64_t claimed, std::uint64_t held);

}  // namespace reasons

// The words of the readers' refusals (StiReasons.h).
#include "imagecore/StiReasons.h"

#include "formats/Sti.h"
#include "formats/StiLayout.h"

namespace reasons {

namespace {

// A side below zero prints as 0, so a claim of -3 by 5 reads "0 x 5".
std::string Size(std::int64_t width, std::int64_t height) {
    return std::to_string(width < 0 ? 0 : width) + " x " + std::to_string(height < 0 ? 0 : height);
}

// Only exactly one takes the singular: 0 gives "0 bytes".
std::string Bytes(std::uint64_t n) { return std::to_string(n) + (n == 1 ? " byte" : " bytes"); }

}  // namespace

// The order sets which words win: the open's own detail first, then the length of a file too short
// for a header, then the code's general text.
std::string OpenRefused(const TResult& opened, std::uint64_t fileBytes) {
    if (!opened.detail.empty()) return opened.detail;
    const rc result = opened.code;
    if (result == rc::kNotSti && fileBytes < kStiHeaderSize)
        return "it holds " + Bytes(fileBytes) + ", less than an STI image's header of " + Bytes(kStiHeaderSize);
    return ResultMessage(result);
}

std::string NoPage() { return "the image has no page"; }

// Any negative index names the 16-bit picture, so a page's index must be zero or more.
std::string NoPixels(int index, std::int64_t width, std::int64_t height) {
    const std::string what = index < 0 ? "the 16-bit picture" : "page " + std::to_string(index);
    return what + " has no pixels (" + Size(width, height) + ")";
}

// This only words the refusal; the caller has done the comparison. At 127 pixels a byte, 10 bytes
// describe at most 1270 pixels.
std::string PageClaim(int index, std::int64_t width, std::int64_t height, std::uint64_t dataBytes) {
    return "page " + std::to_string(index) + " claims " + Size(width, height) + " pixels, more than its " +
           Bytes(dataBytes) + " of data can describe (127 a byte)";
}

std::string PictureClaim(std::int64_t width, std::int64_t height, std::uint64_t dataBytes) {
    return "the 16-bit picture claims " + Size(width, height) + " pixels, more than its " + Bytes(dataBytes) +
           " of data hold (2 a pixel)";
}

std::string PageTableCut(int claimed, int held) {
    return "the header counts " + std::to_string(claimed) + " pages, the file holds the page table's entries of " +
           std::to_string(held);
}

// The second count goes without its unit because "of them" refers back to the bytes claimed:
// "gives 500 bytes of data, the file holds 120 of them".
std::string PageDataCut(int index, std::uint64_t claimed, std::uint64_t held) {
    return "page " + std::to_string(index) + "'s entry gives " + Bytes(claimed) + " of data, the file holds " +
           std::to_string(held) + " of them";
}

}  // namespace reasons

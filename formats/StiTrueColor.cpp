// 16-bit STI images made from pictures (velmora-cli create --true-colour).
// The words are RGB565, the layout the game's 16-bit pictures use; the
// header fields beyond those StiLayout.h names are the ones those files
// carry: the channel masks, the bits of each channel and the colour depth.
#include <algorithm>

#include "formats/Sti.h"
#include "formats/StiLayout.h"
#include "platform/Bytes.h"

namespace {

constexpr std::size_t kRedMaskAt = sti::kChannelMasks;
constexpr std::size_t kGreenMaskAt = sti::kChannelMasks + 4;
constexpr std::size_t kBlueMaskAt = sti::kChannelMasks + 8;
constexpr std::size_t kAlphaMaskAt = sti::kChannelMasks + 12;
constexpr std::size_t kChannelDepthsAt = sti::kChannelDepths;  // red, green, blue, alpha: one byte each
constexpr std::size_t kColourDepthAt = sti::kPixelBits;
constexpr std::uint32_t kRedMask = 0xF800, kGreenMask = 0x07E0, kBlueMask = 0x001F;
constexpr std::uint8_t kDepths[4] = {5, 6, 5, 0};
constexpr std::uint8_t kColourDepth = 16;

}  // namespace

rc TrueColorStiBytes(const TBitmap& picture, std::vector<std::uint8_t>& bytes) {
    const int width = picture.Width(), height = picture.Height();
    if (width > kMaxStiPageSide || height > kMaxStiPageSide) return rc::kPictureTooLarge;
    if (width <= 0 || height <= 0) return rc::kEmptyPage;
    const std::size_t words = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    bytes.assign(kStiHeaderSize + 2 * words, 0);
    std::uint8_t* h = bytes.data();
    std::copy_n(sti::kMagic, sti::kMagicSize, h);
    PutU32(h + sti::kDataSizeMirror, static_cast<std::uint32_t>(2 * words));
    PutU32(h + sti::kDataSize, static_cast<std::uint32_t>(2 * words));
    h[sti::kFormatFlags] = kStiTrueColorFlag;
    PutU16(h + sti::kPictureHeight, static_cast<std::uint16_t>(height));
    PutU16(h + sti::kPictureWidth, static_cast<std::uint16_t>(width));
    PutU32(h + kRedMaskAt, kRedMask);
    PutU32(h + kGreenMaskAt, kGreenMask);
    PutU32(h + kBlueMaskAt, kBlueMask);
    PutU32(h + kAlphaMaskAt, 0);
    std::copy_n(kDepths, 4, h + kChannelDepthsAt);
    h[kColourDepthAt] = kColourDepth;
    std::uint8_t* out = h + sti::kPictureWords;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* p = picture.ScanLine(y);  // blue, green, red
        for (int x = 0; x < width; ++x, p += 3, out += 2)
            PutU16(out, static_cast<std::uint16_t>((p[2] >> 3) << 11 | (p[1] >> 2) << 5 | (p[0] >> 3)));
    }
    return rc::kOk;
}

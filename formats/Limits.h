// How much a file may make the program allocate and write: bounded by what
// its bytes can describe, as trusted decoders bound it (Qt's allocation
// limit, libpng's user limits, archive tools' guards against bombs).
//
// Claims (always applied, when a file is opened):
// - An indexed page cannot need more pixels than its data can describe: one
//   data byte gives at most 127 pixels (a transparent run of 127, or one
//   literal pixel). A 16-bit picture needs 2 bytes a pixel in the file.
//   A claim beyond that is refused (rc::kNotSti, as a file that is no sound
//   STI image) - but only when it is also large, above kClaimFloorPixels, so
//   that a small page cut short by the end of its file is still drawn, black
//   where its data are missing. The floor, 16 M pixels (4096 x 4096, a 48 MB
//   bitmap), lies far above any picture of the game (screens of up to
//   1024 x 768) and keeps the memory a claim can take without data small.
// - An SLF index takes 280 bytes an entry of the file: an index is never
//   read or allocated beyond the file's size.
// Overall cap: no bitmap holds more than TBitmap::kMaxPixels (256 M pixels,
// 768 MB), whatever a file claims.
//
// Output of one operation (velmora-cli extract and sheet; --no-limits lifts
// these for the rare real file beyond them):
// - The BMP files of an STI's pages, or its sheet, may hold at most
//   kOutputPixelsPerByte pixels for each byte of the image (127 a byte, as
//   above: pages that share their data cannot multiply it), or
//   kOutputFloorPixels, whichever is more.
// - The files unpacked from a library may hold at most kOutputBytesPerByte
//   bytes for each byte of the library, or kOutputFloorBytes, whichever is
//   more.
#pragma once

#include <cstdint>

namespace limits {
inline constexpr std::int64_t kPixelsPerDataByte = 127;
inline constexpr std::int64_t kTrueColorBytesPerPixel = 2;
inline constexpr std::int64_t kClaimFloorPixels = std::int64_t(16) << 20;

inline constexpr std::uint64_t kOutputPixelsPerByte = 127;
inline constexpr std::uint64_t kOutputFloorPixels = std::uint64_t(16) << 20;
inline constexpr std::uint64_t kOutputBytesPerByte = 4;
inline constexpr std::uint64_t kOutputFloorBytes = std::uint64_t(64) << 20;

// The pixels that `dataBytes` of page data, or of 16-bit words, can describe.
inline std::int64_t IndexedPixelsOf(std::int64_t dataBytes) { return dataBytes * kPixelsPerDataByte; }
inline std::int64_t TrueColorPixelsOf(std::int64_t dataBytes) { return dataBytes / kTrueColorBytesPerPixel; }

// True when a claim of `pixels` is more than the data can describe and more
// than the floor as well.
inline bool ClaimTooLarge(std::int64_t pixels, std::int64_t describable) {
    return pixels > kClaimFloorPixels && pixels > describable;
}

// The most an operation on a file of `fileBytes` may write: pixels for an
// STI's pages or sheet, bytes for a library's entries.
inline std::uint64_t OutputPixelLimit(std::uint64_t fileBytes) {
    const std::uint64_t byData =
        fileBytes > UINT64_MAX / kOutputPixelsPerByte ? UINT64_MAX : fileBytes * kOutputPixelsPerByte;
    return byData > kOutputFloorPixels ? byData : kOutputFloorPixels;
}
inline std::uint64_t OutputByteLimit(std::uint64_t fileBytes) {
    const std::uint64_t byData =
        fileBytes > UINT64_MAX / kOutputBytesPerByte ? UINT64_MAX : fileBytes * kOutputBytesPerByte;
    return byData > kOutputFloorBytes ? byData : kOutputFloorBytes;
}
}  // namespace limits

// The fuzz targets of the image readers other programs load: each function
// runs one input through a reader's real entry points, as Qt or GdkPixbuf
// calls them. A refusal is an ordinary outcome; a broken promise (an image
// of another size or format than the reader said, a frame of another size
// than the animation's) aborts, so that the fuzzer keeps the input. The
// same functions replay the seeds in ctest (fuzz/Replay.cpp).
#pragma once

#include <cstdint>
#include <span>

namespace fuzz {

using TInput = std::span<const std::uint8_t>;

// The Qt image plugin: the plugin's capabilities and handler, every image
// read in turn (the first 64) with its options, and a jump back.
void QtImage(TInput data);
// The GdkPixbuf loader: its module table filled as GdkPixbuf fills it, the
// input fed in increments, the picture and the animation's frames (the
// first 64).
void Pixbuf(TInput data);

}  // namespace fuzz

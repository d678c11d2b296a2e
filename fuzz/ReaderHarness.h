// The fuzz targets of the image readers other programs load, and of the
// viewer's reading of the desktop's thumbnail cache: each function runs one
// input through a reader's real entry points, as Qt, GdkPixbuf or the
// gallery calls them. A refusal is an ordinary outcome; a broken promise (an image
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
// The thumbnail cache (app/ThumbnailCache.h): the input as the cached PNG
// of one document, looked up at both sizes; an entry found is one the
// cache could have written (its keys the document's, no side above the
// size), and stored again it is found again the same.
void ThumbnailCache(TInput data);

}  // namespace fuzz

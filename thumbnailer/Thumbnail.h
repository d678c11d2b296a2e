// Thumbnails of STI images for file managers: page 0 (or the 16-bit
// picture) no larger than size x size, palette entry 0's colour see-through;
// and of PCX pictures, opaque.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "formats/Results.h"

// The largest side a thumbnail may be asked for.
inline constexpr int kMaxThumbnailSize = 4096;
// The result when memory ran out or the PNG could not be written (the
// detail text says which); every other failure is the image's result code.
inline constexpr rc kThumbnailNotMade = ResultFromStatus(1);

struct TThumbnail {
    int Width = 0;
    int Height = 0;
    // Width x Height pixels of red, green, blue and alpha (not
    // premultiplied), rows top first.
    std::vector<std::uint8_t> Rgba;
};

// The thumbnail's size for a picture of width x height, no side above
// `size`: a picture that fits is enlarged by the largest whole factor that
// still fits (so its pixels stay square blocks); a larger one is reduced to
// fit, keeping its proportions, no side below 1.
void ThumbnailSize(int width, int height, int size, int& outWidth, int& outHeight);

// Makes the thumbnail of the STI file or PCX picture at `path`, reading
// nothing but that file. A file is read as a PCX when it begins as a PCX
// header does, or when its name ends in ".pcx" and it does not begin with
// "STCI"; any other as an STI image. Page 0 of an indexed image is shown
// with the pixels of palette entry 0's colour see-through, as the viewer
// shows it; a 16-bit picture and a PCX picture are opaque. Enlarging repeats pixels (nearest neighbour); reducing averages
// them over the area each thumbnail pixel covers, weighted by their alpha.
// rc::kOk; rc::kCannotOpenSti, rc::kNotSti as TSti::Open; rc::kBadPageIndex
// when the image has no page or page 0 has no pixels; rc::kIncompleteImage
// when the file holds less than page 0 (or the picture) needs: a 16-bit
// picture needs two bytes a pixel, a page at least one byte for every 127
// pixels; for a PCX, rc::kCannotOpenPicture, rc::kNotPcx, rc::kBadPcx
// or rc::kPcxDepth as LoadPcxPicture (formats/PcxPicture.h) says;
// kThumbnailNotMade when memory runs out. Nothing is thrown; a failure's
// detail is the text of the reason.
TResult MakeThumbnail(const std::string& path, int size, TThumbnail& thumbnail);

// MakeThumbnail, then the PNG file `output`; nothing is written unless the
// thumbnail was made. kThumbnailNotMade, with the reason as its detail, when
// the PNG cannot be written (a partly written file is removed) or memory
// runs out; else as MakeThumbnail. Nothing is thrown.
TResult WriteThumbnail(const std::string& path, int size, const std::string& output);

// Pictures read from files for the viewer's picture folders: a BMP through
// Qt's reader (with the platform's checks on a large one), a PNG through the
// platform's libpng reader, a PCX through the platform's PCX codec. Nothing
// here raises: a failure is a result code with the message the user is
// shown.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "formats/Results.h"
#include "platform/Bitmap.h"

struct TPictureFile {
    TBitmap Bitmap;  // the picture as shown, 24 bits a pixel
    // A palette PNG or an indexed PCX: one index a pixel, rows top first,
    // and its palette (3 bytes an entry, entries past the file's own zero).
    bool Indexed = false;
    int Width = 0;  // of the indices
    int Height = 0;
    std::vector<std::uint8_t> Indices;
    std::array<std::uint8_t, 768> Palette{};
    // The index of a pixel of the picture; -1 outside it or without indices.
    int IndexAt(int x, int y) const;
};

// True for a name ending in ".png", in any letter case.
bool IsPngName(const std::string& name);

// Reads the picture file `name` (a PNG or a PCX by its name's extension, any
// other as a BMP): rc::kOk; rc::kCannotOpenPicture when the file cannot be
// opened, rc::kInvalidPicture when it is no BMP or PNG picture,
// rc::kNotPcx, rc::kBadPcx or rc::kPcxDepth for a PCX as
// LoadPcxPicture (formats/PcxPicture.h) says, rc::kOutOfMemory when it is
// larger than a bitmap may be or the memory is not there; the detail is the
// message to show.
TResult ReadPictureFile(const std::string& name, TPictureFile& into);

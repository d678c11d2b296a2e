// TGA pictures as the game's engine reads them: uncompressed true colour
// (image type 2) of 16 bits (1-5-5-5, the top bit unused) or 24 bits (blue,
// green, red), rows bottom up unless bit 5 of the descriptor says top down.
// Read by hand: the layout is an 18-byte header and plain rows, and the
// libraries Debian packages that read TGA come inside whole toolkits.
//
// A file that is no such TGA (another image type or depth, rows stored
// right to left, sides of 0, more pixels than a bitmap holds, fewer bytes
// than its rows need; a colour map is skipped) raises EInvalidImage "Cannot
// read TGA file <name>: <reason>"; nothing is allocated for the pixels
// before the sizes have been checked against the file.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "platform/Bitmap.h"

// True when the path ends in ".tga", letter case ignored: TGA files have no
// signature of their own.
bool IsTgaName(const std::string& path);
// The picture as a 24-bit bitmap (PixelFormat pf24bit; a 16-bit file's
// channels widened by repeating their top bits). Raises as described above,
// and EOutOfResources.
void DecodeTga(std::span<const std::uint8_t> bytes, const std::string& name, TBitmap& bitmap);
// Reads a whole file; raises EFileError when it cannot be read, else as
// DecodeTga.
void LoadTgaFile(const std::string& path, TBitmap& bitmap);

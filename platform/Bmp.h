// BMP files. Reading identifies every common header (OS/2 core 12 bytes,
// info 40, v2 52, v3 56, v4 108, v5 124) and bit depth; the pixels of
// uncompressed 1/4/8/16/24/32-bit and RLE4/RLE8 files are widened into the
// 24-bit bitmap, whose PixelFormat then names the file's depth. Writing is
// always 24-bit: the 54-byte header, rows bottom-up, each padded to 4 bytes.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "platform/Bitmap.h"
#include "platform/Files.h"

struct TBmpInfo {
    std::uint32_t headerSize = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;  // positive; topDown says the row order
    bool topDown = false;
    std::uint16_t bitCount = 0;
    std::uint32_t compression = 0;
};

// Parses a BMP held in memory; raises EInvalidImage ("Bitmap image is not
// valid") when the bytes are not a BMP it can read.
TBmpInfo ReadBmpInfo(std::span<const std::uint8_t> bytes);
// The pixel format the file claims (what DecodeBmp would give the bitmap);
// raises as ReadBmpInfo.
TPixelFormat ReadBmpPixelFormat(std::span<const std::uint8_t> bytes);
// Raises as ReadBmpInfo, and EOutOfResources when the bitmap cannot hold the
// picture; the bitmap is then left as it was.
void DecodeBmp(std::span<const std::uint8_t> bytes, TBitmap& bitmap);
// Loads a file. Raises EFileError "Cannot open file <path>" or "Cannot read
// file <path>", EInvalidImage "Bitmap image is not valid: <path>", and
// EOutOfResources.
void LoadBmpFile(const std::string& path, TBitmap& bitmap);

// An 8-bit BMP's own palette indices, uncompressed or RLE8: `indices` holds
// width x height of them, rows top first; `palette` 256 × (red, green, blue),
// the entries past the file's `paletteCount` black.
struct TBmpIndexed {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> indices;
    std::vector<std::uint8_t> palette;
    int paletteCount = 0;
};
// False (and `picture` left alone) for a BMP of another depth; raises as
// DecodeBmp.
bool DecodeBmpIndexed(std::span<const std::uint8_t> bytes, TBmpIndexed& picture);
// The same from a file; raises as LoadBmpFile.
bool LoadBmpIndexedFile(const std::string& path, TBmpIndexed& picture);

std::vector<std::uint8_t> EncodeBmp24(const TBitmap& bitmap);
// Writes through ReplaceFile (platform/Files.h). Raises EFileError
// "Cannot create file <path>" when the file cannot be created or may not be
// written, and "Cannot write file <path>" when the write does not complete.
void SaveBmpFile(const std::string& path, const TBitmap& bitmap, TDurability durability = TDurability::kKept);
// Writes the bytes EncodeBmp24 made of a picture, as SaveBmpFile writes that
// picture (and raising the same).
void SaveBmpBytes(const std::string& path, std::span<const std::uint8_t> bytes,
                  TDurability durability = TDurability::kKept);
// Writes the 24-bit BMP of a width x height picture that is not held whole,
// byte for byte what SaveBmpFile writes for the same pixels, raising the
// same: row(y) gives the address of row y's width x 3 bytes (blue, green,
// red; 0 is the top row), valid until the next call. Rows are asked for
// from the bottom up, and all of them again if the file has to be written a
// second time; only a piece of the file is held at a time.
using TBmpRows = std::function<const std::uint8_t*(int y)>;
void SaveBmpRows(const std::string& path, int width, int height, const TBmpRows& row,
                 TDurability durability = TDurability::kKept);

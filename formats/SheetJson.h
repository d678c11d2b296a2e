// The frames of an image's sheet as JSON, in the array layout that sprite
// tools and web game engines read:
//   {"frames": [{"filename": page name, "frame": {x, y, w, h} on the sheet,
//                "rotated": false, "trimmed": false,
//                "spriteSourceSize": {x: 0, y: 0, w, h}, "sourceSize": {w, h}
//                of the page, "offset": {x, y} = OffsetX, OffsetY,
//                "record": the page's record (formats/RecordJson.h), only
//                for an image with the block of per-page records}, ...],
//    "meta": {"app", "version", "image": imageName, "source": the STI's file
//             name, "format": "indexed" or "RGB888" (the sheet's pixels:
//             palette indices, or 8 bits each of red, green and blue, which
//             a 16-bit picture's sheet holds too), "size": {w, h} of the
//             sheet, "pixels": {"crc32": 8 hex digits} of the sheet's
//             pixels (PalettePixelsCrc, RgbPixelsCrc in platform/Png.h),
//             only where the sheet is written beside it, "scale": "1",
//             "pages", "dataSize"}}
// The frames are laid out as on a sheet `sheetWidth` wide (TStiDecoder::SheetFrames):
// a page wider than the sheet's band is cut there, so its frame's w is less
// than its sourceSize w. Bytes of names that are not UTF-8 become U+FFFD.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "formats/Sti.h"

// `pixelsCrc`, when given, is the sheet's record ("pixels").
std::string SheetJson(TSti& sti, const std::string& imageName, int sheetWidth, int sheetHeight,
                      const std::uint32_t* pixelsCrc = nullptr);

// The record of a sheet's pixels as the JSON holds it ("pixels": {"crc32"}).
std::string SheetPixelsText(std::uint32_t crc);

// Writes the sheet's PNG and, when `jsonPath` is not empty, its JSON with
// the record of the pixels, as one (ReplaceFilePair, platform/FilePair.h):
// both files new, or both old. Raises EPlatformError as that does.
void SaveSheetFiles(TSti& sti, const std::string& pngPath, std::span<const std::uint8_t> png,
                    const std::string& jsonPath, int sheetWidth, int sheetHeight, std::uint32_t pixelsCrc);

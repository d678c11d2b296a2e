// The frames of an image's sheet as JSON, in the array layout that sprite
// tools and web game engines read:
//   {"frames": [{"filename": page name, "frame": {x, y, w, h} on the sheet,
//                "rotated": false, "trimmed": false,
//                "spriteSourceSize": {x: 0, y: 0, w, h}, "sourceSize": {w, h}
//                of the page, "offset": {x, y} = OffsetX, OffsetY,
//                "record": the page's record (formats/RecordJson.h), only
//                for an image with the block of per-page records}, ...],
//    "meta": {"app", "version", "image": imageName, "source": the STI's file
//             name, "format": "indexed" or "RGB888", "size": {w, h} of the
//             sheet, "scale": "1", "pages", "dataSize"}}
// The frames are laid out as on a sheet `sheetWidth` wide (TStiDecoder::SheetFrames):
// a page wider than the sheet's band is cut there, so its frame's w is less
// than its sourceSize w. Bytes of names that are not UTF-8 become U+FFFD.
#pragma once

#include <string>

#include "formats/Sti.h"

std::string SheetJson(TSti& sti, const std::string& imageName, int sheetWidth, int sheetHeight);

// STI images: the file layout, and the name of every field offset that the
// reader (Sti.cpp) and the writer (StiEdit.cpp) use.
//
// File layout. All numbers are little-endian; every position counts from the
// start of the STI data, which lies at BaseOffset in the file opened (0 for a
// standalone file, the entry's position for an image inside a library).
//
//   Header, 64 bytes:
//     0   4  "STCI"
//     4   4  DataSizeMirror (unsigned): first line of the disp file; kept in
//            step with DataSize by the writer when the two were equal
//     8   4  DataSize (unsigned): sum of every page's DataLength
//     12  4  carried unchanged
//     16  1  FormatFlags: 4 = one 16-bit picture, anything else = indexed
//     17  3  carried unchanged
//     20  2  PictureHeight (signed): height of the 16-bit picture
//     22  2  PictureWidth (signed): width of the 16-bit picture
//     24  4  carried unchanged (indexed: the colour count, 256; 16-bit:
//            the red mask, and 28, 32, 36 the green, blue and alpha masks)
//     28  2  PageCount (signed): entries in the page table (indexed only)
//     30 18  carried unchanged (indexed: 30-32 the bits of red, green and
//            blue; 16-bit: 40-43 the channel depths; 44 the bits a pixel)
//     48  4  RecordsSize (unsigned): bytes of the block of per-page records
//            after the page data (0: no block)
//     52 12  carried unchanged
//
//   Indexed image (FormatFlags != 4):
//     64                   768  palette: 256 x (red, green, blue)
//     832         16 x PageCount  page table, one entry per page:
//                              0  4  DataOffset (unsigned), from the data area
//                              4  4  DataLength (unsigned)
//                              8  2  OffsetX (signed), shown as DispX
//                              10 2  OffsetY (signed), shown as DispY
//                              12 2  Height (signed)
//                              14 2  Width (signed)
//     832 + 16 x PageCount      page data area
//     832 + 16 x PageCount + DataSize   the block of per-page records,
//                              RecordsSize bytes: the game's animation and
//                              tile images carry 16 bytes a page, in page
//                              order:
//                              0  1  wall orientation
//                              1  1  number of tiles
//                              2  2  tile location index (unsigned)
//                              4  3  unused
//                              7  1  current frame
//                              8  1  number of frames: non-zero on the first
//                                    page of each direction of an animation,
//                                    how many pages that direction has
//                              9  1  flags
//                              10 6  unused
//
//   16-bit image (FormatFlags == 4): at 64, PictureWidth x PictureHeight
//   unsigned words, rows top first, no padding. Bits 11-15 red, 6-10 green,
//   0-4 blue as the viewer shows them (bit 5 is not read there); PNG export
//   and create --true-colour read and write all of it as RGB565 (green
//   5-10). No palette, no page table.
//
//   Page data, the transparent-run encoding, row after row from the top:
//     128-255  a run of (byte - 128) transparent pixels (palette entry 0)
//     0-127    a literal run: that many palette indices follow
//   The encoder ends every row with a 0 byte (an empty literal run). A row
//   ends only when a literal run leaves it full: after a transparent run the
//   next byte, when below 128, is taken at once as a literal count, and
//   transparent runs in a row never end the row.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

inline constexpr std::size_t kStiHeaderSize = 64;
inline constexpr std::size_t kStiPaletteSize = 768;
inline constexpr std::size_t kStiPaletteOffset = 64;
inline constexpr std::size_t kStiPageTableOffset = 832;
inline constexpr std::size_t kStiPageEntrySize = 16;
inline constexpr std::uint8_t kStiTrueColorFlag = 4;

namespace sti {
// Header fields, from the start of the STI data.
inline constexpr char kMagic[] = "STCI";  // at 0
inline constexpr std::size_t kMagicSize = 4;
inline constexpr std::size_t kDataSizeMirror = 4;
inline constexpr std::size_t kDataSize = 8;
inline constexpr std::size_t kFormatFlags = 16;
inline constexpr std::size_t kPictureHeight = 20;
inline constexpr std::size_t kPictureWidth = 22;
inline constexpr std::size_t kPageCount = 28;
inline constexpr std::size_t kRecordsSize = 48;
// Fields that new files carry and info shows, read nowhere else. Indexed:
// the colour count (32 bits) and the bits of red, green and blue (a byte
// each). 16-bit: the red, green, blue and alpha masks (32 bits each) and
// their depths (a byte each). Both: the bits a pixel.
inline constexpr std::size_t kColourCount = 24;
inline constexpr std::size_t kChannelBits = 30;
inline constexpr std::size_t kChannelMasks = 24;
inline constexpr std::size_t kChannelDepths = 40;
inline constexpr std::size_t kPixelBits = 44;
// The 16-bit picture's words, from the start of the STI data.
inline constexpr std::size_t kPictureWords = kStiHeaderSize;

// Page-table entry fields, from the start of the entry.
inline constexpr std::size_t kEntryDataOffset = 0;
inline constexpr std::size_t kEntryDataLength = 4;
inline constexpr std::size_t kEntryOffsetX = 8;
inline constexpr std::size_t kEntryOffsetY = 10;
inline constexpr std::size_t kEntryHeight = 12;
inline constexpr std::size_t kEntryWidth = 14;

// Per-page record fields, from the start of the record.
inline constexpr std::size_t kRecordSize = 16;
inline constexpr std::size_t kRecordWallOrientation = 0;
inline constexpr std::size_t kRecordNumberOfTiles = 1;
inline constexpr std::size_t kRecordTileLocation = 2;
inline constexpr std::size_t kRecordCurrentFrame = 7;
inline constexpr std::size_t kRecordNumberOfFrames = 8;
inline constexpr std::size_t kRecordFlags = 9;

// Transparent-run encoding: a byte with this bit set is a transparent run of
// (byte - kTransparentRun) pixels; any other byte counts a literal run.
inline constexpr std::uint8_t kTransparentRun = 0x80;
}  // namespace sti

// The colour value (red + green*256 + blue*65536) of palette entry i.
inline std::uint32_t EntryColour(const std::array<std::uint8_t, kStiPaletteSize>& palette, int i) {
    const std::uint8_t* e = palette.data() + 3 * i;
    return std::uint32_t(e[0]) | std::uint32_t(e[1]) << 8 | std::uint32_t(e[2]) << 16;
}

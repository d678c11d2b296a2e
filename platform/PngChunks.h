// The chunk layout of a PNG file, walked without decoding it: for readers
// that hand PNG files to a decoder which trusts a chunk's length (Qt's PNG
// reader, through libpng, allocates what a text chunk's length claims: an
// 803-byte file whose tEXt claims 1.8 GB took 1.8 GB). A file passes when it
// begins with the PNG signature and every chunk, from the first to IEND,
// lies inside the file with its length, type and CRC.
//   PNG layout: the 8-byte signature, then chunks: length (4 bytes,
//   big-endian, at most 2^31 - 1), type (4), data (length bytes), CRC (4).
#pragma once

#include <cstdint>
#include <span>
#include <string>

// True when the bytes are a PNG file whose chunks all lie inside them, up to
// and with IEND.
bool PngChunksFit(std::span<const std::uint8_t> bytes);
// The same for the file at `path` when it holds no more than `maxBytes`;
// false for a file that is larger or cannot be read.
bool PngFileChunksFit(const std::string& path, std::uint64_t maxBytes);

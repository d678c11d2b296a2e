// Reading a file whole: the one loop by which the picture readers take a
// file (a plain one, a pipe or a device) into memory, stopping at a limit so
// that an endless device cannot take all memory.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Bitmap.h"

// The largest picture file the PNG, PCX and TGA readers take: more than any
// picture a bitmap holds needs (its pixels at 8 bytes each, stored without
// compression, and 16 MB of the rest).
inline constexpr std::uint64_t kLargestPictureFile = 8 * static_cast<std::uint64_t>(TBitmap::kMaxPixels) + (16u << 20);

// Reads all of `path` into `bytes` when it holds at most `limit` bytes, and
// returns true; returns false, having read at most one chunk past the
// limit, when it holds more. A plain file's buffer is taken at its size at
// once. Raises EFileError "Cannot open file PATH" when it cannot be opened
// or is a folder, EFileError "Cannot read file PATH" when a read fails, and
// EOutOfResources when the system gives no memory.
bool ReadWholeFile(const std::string& path, std::uint64_t limit, std::vector<std::uint8_t>& bytes);

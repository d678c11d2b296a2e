// Palette files: the 256-entry palettes that paint programs and the game
// exchange (.act, .gpl, .pal, .col), read and written; see PaletteFiles.cpp
// for their layouts. The game's sets of colours (ja2pal.dat) are in
// ColourSets.h.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats/Results.h"

// 256 entries of red, green, blue: the palette as an STI image stores it.
inline constexpr int kPaletteEntries = 256;
using TPaletteBytes = std::array<std::uint8_t, 3 * kPaletteEntries>;

enum class EPaletteFile {
    kAct,  // .act: 768 bytes of red, green, blue (also read: 772, with a count)
    kGpl,  // .gpl: GIMP's text palette
    kPal,  // .pal: JASC-PAL text palette
    kCol,  // .col: the game's substitute palettes, 8 header bytes then 768
};

// The kind that a file name's extension names (case does not matter);
// false for any other extension.
bool PaletteFileByExtension(std::string_view path, EPaletteFile& kind);
// The kind that the bytes themselves show: the text palettes by their first
// line, a .col by its header, an .act by its size of 768 or 772 bytes; false
// when none fits.
bool PaletteFileByContent(std::span<const std::uint8_t> bytes, EPaletteFile& kind);

// The file's bytes for `palette`. `name` is the palette's name in a .gpl
// (its "Name:" line); the other kinds keep no name.
std::vector<std::uint8_t> WritePaletteFile(EPaletteFile kind, const TPaletteBytes& palette, std::string_view name = {});

// Reads a palette file of `kind` into `palette`: entries the file does not
// give are black. `entries` gets how many it gives (1 to 256).
// rc::kOk; rc::kBadPaletteFile when the bytes are not a palette of that kind
// (a text line that is not three numbers from 0 to 255, more than 256
// colours, none at all, a binary file of the wrong size).
rc ReadPaletteFile(std::span<const std::uint8_t> bytes, EPaletteFile kind, TPaletteBytes& palette, int& entries);

// The largest file a palette file or the game's colour sets are read from:
// a larger one is refused before it is read.
inline constexpr std::uint64_t kMaxPaletteFileBytes = std::uint64_t(4) << 20;

// Reads the whole of a file of at most kMaxPaletteFileBytes.
// rc::kOk; rc::kCannotOpenSti when it cannot be opened or read;
// rc::kBadPaletteFile when it is larger.
rc ReadSmallFile(const std::string& path, std::vector<std::uint8_t>& bytes);

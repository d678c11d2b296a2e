// The fuzz targets' work: each function runs one input through a reader the
// way the program uses it. A result code or a platform error is an ordinary
// outcome; a broken promise (a bitmap of another size than said, a key that
// a write changed, an image that does not read back as written) aborts, so
// the fuzzer keeps the input. The same functions replay the kept inputs in
// ctest (tests/core/fuzz_replay_test.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace fuzz {

using TInput = std::span<const std::uint8_t>;

// STI: check's rules of an image and of a structure file on the bytes,
// then open, every page decoded (the first 64), the sheet, the listing.
void Sti(TInput data);
// SLF: check's library rules, open, listing, the container's extraction and
// velmora-cli's, into a scratch folder, and the first entries opened as STI
// images.
void Slf(TInput data);
// Library names and writing: the name rules and the wildcard matching on
// names and a pattern taken from the input (matching checked against a
// slow reference), and a library of the entries written and read back.
void SlfWrite(TInput data);
// BMP reading, and the pixel format it claims.
void Bmp(TInput data);
// The settings file: read keys, write one, and every other key must read
// as before.
void Ini(TInput data);
// The editor: open, add a small picture, delete a page, save, open again:
// the pages read back as they were saved.
void Edit(TInput data);
// PNG import: a whole PNG file (an input that begins with the signature)
// or one built from the input (fuzz/PngBuild.h), read, converted to a
// bitmap and added as a new image's first page as create and add do; the
// page written as extract --png writes it and added again comes back index
// for index.
void Png(TInput data);
// The sheet's JSON: create --sheet of the fixed sheet picture
// fuzz/sheet/tiles.png (the bundled tiles.sti's sheet) with the input as
// its JSON; an image made opens and draws, a refusal writes nothing.
void SheetJson(TInput data);
// Palette files of every kind and the game's colour sets: a palette read
// writes and reads back the same; sets apply inside the palette.
void Palette(TInput data);
// PCX reading, the game's view of the header, and an 8-bit picture written
// again: it reads back to the same indices and palette.
void Pcx(TInput data);
// TGA reading.
void Tga(TInput data);

struct TTarget {
    std::string_view name;
    void (*run)(TInput);
};
inline constexpr TTarget kTargets[] = {{"sti", Sti},
                                       {"slf", Slf},
                                       {"slfwrite", SlfWrite},
                                       {"bmp", Bmp},
                                       {"ini", Ini},
                                       {"edit", Edit},
                                       {"png", Png},
                                       {"palette", Palette},
                                       {"pcx", Pcx},
                                       {"tga", Tga},
                                       {"sheetjson", SheetJson}};

}  // namespace fuzz

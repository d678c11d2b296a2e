// SLF libraries: the file layout, and the name of every field offset that
// the reader (Slf.cpp) and the writer (SlfWriter.cpp) use.
//
// File layout (all integers little-endian; no magic number or checksum):
//
//   Header, 532 bytes:
//     0    256  LibraryName: the library's file name, text up to the first
//               zero byte (UTF-8); not interpreted by the reader
//     256  256  LibraryPath: text up to the first zero byte, or the whole
//               field when it has none; the prefix of every entry's name
//               (empty, or ending in "\")
//     512    4  EntryCount: signed 32-bit, number of index entries
//     516    4  CurrentCount: signed 32-bit, number of entries of state 0
//     520    2  SortOrder: 0xFFFF for an index sorted by name
//     522    2  Version: 0x0200
//     524    1  HasFolders: 1 when a name holds a "\", else 0
//     525    7  zero
//   532..       the entries' data, each found only through its offset
//   last 280 * EntryCount bytes: the index, entry 0 first, the last entry
//               ending exactly at the end of the file
//
// One 280-byte index entry:
//
//     0    256  EntryName: text up to the first zero byte (or the whole
//               field), "\" between folders
//     256    4  EntryOffset: unsigned 32-bit position of the entry's data
//               from the start of the library file
//     260    4  EntryLength: unsigned 32-bit length of the data
//     264    1  EntryState: 0 current, 1 old, 0xFE does not exist,
//               0xFF deleted
//     265    3  zero
//     268    8  EntryTime: the file's time (100 ns steps since 1601, UTC)
//     276    4  zero
//
// An entry is listed under LibraryPath immediately followed by EntryName.
// The game finds a file by that name, letter case ignored and "\" read as
// "/", among the current entries only; of two current entries of one name
// the later one in the index wins.
#pragma once

#include <cstddef>
#include <cstdint>

namespace slf {

inline constexpr std::size_t kHeaderSize = 532;
inline constexpr std::size_t kEntrySize = 280;
inline constexpr std::size_t kTextFieldSize = 256;

inline constexpr std::size_t kLibraryNameOffset = 0;
inline constexpr std::size_t kLibraryPathOffset = 256;
inline constexpr std::size_t kEntryCountOffset = 512;
inline constexpr std::size_t kCurrentCountOffset = 516;
inline constexpr std::size_t kSortOrderOffset = 520;
inline constexpr std::size_t kVersionOffset = 522;
inline constexpr std::size_t kHasFoldersOffset = 524;

inline constexpr std::size_t kEntryNameField = 0;
inline constexpr std::size_t kEntryOffsetField = 256;
inline constexpr std::size_t kEntryLengthField = 260;
inline constexpr std::size_t kEntryStateField = 264;
inline constexpr std::size_t kEntryTimeField = 268;

inline constexpr std::uint16_t kSortedByName = 0xFFFF;
inline constexpr std::uint16_t kVersion = 0x0200;

inline constexpr std::uint8_t kStateCurrent = 0;
inline constexpr std::uint8_t kStateOld = 1;
inline constexpr std::uint8_t kStateMissing = 0xFE;
inline constexpr std::uint8_t kStateDeleted = 0xFF;

// FILETIME of the Unix epoch (1970-01-01) in 100 ns steps since 1601.
inline constexpr std::uint64_t kUnixEpochFileTime = 116444736000000000ULL;

}  // namespace slf

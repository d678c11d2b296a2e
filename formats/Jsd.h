// JSD structure files: what the tiles of a tileset image are made of, one
// structure for each page of the image. See Jsd.cpp for the file layout.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "formats/Results.h"

namespace jsd {
inline constexpr char kMagic[] = "J2SD";
inline constexpr std::size_t kMagicSize = 4;
inline constexpr std::size_t kHeaderSize = 16;
inline constexpr std::size_t kPageRecordSize = 16;
inline constexpr std::size_t kTileLocationSize = 2;
inline constexpr std::size_t kStructureSize = 16;
inline constexpr std::size_t kTileSize = 32;
inline constexpr int kProfileSide = 5;
// Header flags (byte 10).
inline constexpr std::uint8_t kHasPageRecords = 0x01;
inline constexpr std::uint8_t kHasStructureData = 0x02;
}  // namespace jsd

// One tile of a structure: where it lies from the structure's base tile and
// its 5 x 5 height profile.
struct TJsdTile {
    std::int16_t PositionFromBase = 0;
    std::int8_t X = 0;
    std::int8_t Y = 0;
    std::array<std::array<std::uint8_t, jsd::kProfileSide>, jsd::kProfileSide> Profile{};
    std::uint8_t Flags = 0;
    std::uint8_t VehicleHitLocation = 0;
};

struct TJsdStructure {
    std::uint8_t Armour = 0;
    std::uint8_t HitPoints = 0;
    std::uint8_t Density = 0;
    std::uint8_t TileCount = 0;
    std::uint32_t Flags = 0;
    std::uint16_t Number = 0;
    std::uint8_t WallOrientation = 0;
    std::int8_t DestructionPartner = 0;
    std::int8_t PartnerDelta = 0;
    std::int8_t ZTileOffsetX = 0;
    std::int8_t ZTileOffsetY = 0;
    std::vector<TJsdTile> Tiles;
};

struct TJsd {
    std::uint16_t Structures = 0;           // header u16 at 4: one for each page of the image
    std::uint16_t StructuresStored = 0;     // u16 at 6: DB_STRUCTURE records in the structure data
    std::uint16_t StructureDataSize = 0;    // u16 at 8
    std::uint8_t Flags = 0;                 // byte 10
    std::uint16_t TileLocationsStored = 0;  // u16 at 14
    std::vector<TJsdStructure> StructureList;
    bool HasPageRecords() const { return Flags & jsd::kHasPageRecords; }
    bool HasStructureData() const { return Flags & jsd::kHasStructureData; }
};

// Reads a JSD file held in memory. rc::kOk; rc::kNotJsd when it does not
// begin with "J2SD" (or is shorter than its header); rc::kBadJsd, with
// the problem in words, when the file holds less than its header says or a
// structure's tiles run past the structure data. `jsd` keeps what was read
// before the problem.
TResult ReadJsd(std::span<const std::uint8_t> bytes, TJsd& jsd);

// Just the header's structure count (u16 at 4), for checks that compare it
// with an image's pages: false when the bytes are no JSD.
bool JsdStructureCount(std::span<const std::uint8_t> bytes, std::uint16_t& count);

// The words of a structure's flags ("base tile, wall, ..."), "none" for 0.
std::string JsdStructureFlagsText(std::uint32_t flags);
// The words of a tile's flags ("on roof, passable"), "none" for 0.
std::string JsdTileFlagsText(std::uint8_t flags);
// The words of the header's flags ("page records, structure data").
std::string JsdHeaderFlagsText(std::uint8_t flags);

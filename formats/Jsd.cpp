// JSD structure files: reading them, and the words for their flags.
//
// A tileset image (an STI of tiles) has its structures in a file of the same
// name ending in ".jsd": one structure for every page of the image, saying
// which map tiles it covers, how high it stands on each and how much it
// takes to destroy it. The game refuses a tileset whose file counts other
// structures than the image has pages ("Structure file error").
//
// File layout. All numbers are little-endian.
//
//   Header, 16 bytes:
//     0   4  "J2SD"
//     4   2  Structures (unsigned): one for each page of the image
//     6   2  StructuresStored (unsigned): DB_STRUCTURE records below
//     8   2  StructureDataSize (unsigned): bytes of those records and tiles
//     10  1  Flags: 0x01 page records follow, 0x02 structure data follows
//     11  3  unused
//     14  2  TileLocationsStored (unsigned)
//
//   With flag 0x01, after the header:
//     Structures x 16 bytes  a record for each page (as the STI's own
//                            per-page records)
//     TileLocationsStored x 2 bytes  tile locations (x, y: signed bytes)
//
//   With flag 0x02, then StructureDataSize bytes: StructuresStored records,
//   each of 16 bytes followed by its tiles of 32 bytes:
//     DB_STRUCTURE:
//     0   1  Armour
//     1   1  HitPoints
//     2   1  Density
//     3   1  TileCount: tiles that follow the record
//     4   4  Flags (see kStructureFlagNames)
//     8   2  Number: the structure's number (the page it belongs to)
//     10  1  WallOrientation
//     11  1  DestructionPartner (signed)
//     12  1  PartnerDelta (signed)
//     13  1  ZTileOffsetX (signed)
//     14  1  ZTileOffsetY (signed)
//     15  1  unused
//     DB_STRUCTURE_TILE:
//     0   2  PositionFromBase (signed): map positions from the base tile
//     2   1  X (signed), 3 1 Y (signed): the same in columns and rows
//     4  25  Profile: 5 x 5 heights, row after row
//     29  1  Flags: 0x01 on the roof, 0x02 passable
//     30  1  VehicleHitLocation
//     31  1  unused
#include "formats/Jsd.h"

#include <cstdio>
#include <cstring>

#include "platform/Bytes.h"

namespace {

// Header fields.
constexpr std::size_t kStructures = 4;
constexpr std::size_t kStructuresStored = 6;
constexpr std::size_t kStructureDataSize = 8;
constexpr std::size_t kFlags = 10;
constexpr std::size_t kTileLocationsStored = 14;
// DB_STRUCTURE fields.
constexpr std::size_t kArmour = 0;
constexpr std::size_t kHitPoints = 1;
constexpr std::size_t kDensity = 2;
constexpr std::size_t kTileCount = 3;
constexpr std::size_t kStructureFlags = 4;
constexpr std::size_t kNumber = 8;
constexpr std::size_t kWallOrientation = 10;
constexpr std::size_t kDestructionPartner = 11;
constexpr std::size_t kPartnerDelta = 12;
constexpr std::size_t kZTileOffsetX = 13;
constexpr std::size_t kZTileOffsetY = 14;
// DB_STRUCTURE_TILE fields.
constexpr std::size_t kTilePosition = 0;
constexpr std::size_t kTileX = 2;
constexpr std::size_t kTileY = 3;
constexpr std::size_t kTileProfile = 4;
constexpr std::size_t kTileFlags = 29;
constexpr std::size_t kTileVehicleHit = 30;

constexpr const char* kStructureFlagNames[32] = {
    "base tile",    "open",       "openable",         "closeable",         "mobile",
    "passable",     "explosive",  "transparent",      "generic",           "tree",
    "fence",        "wire fence", "has item on top",  "special",           "light source",
    "vehicle",      "wall",       "wall with window", "sliding door",      "door",
    "multi-tile",   "cave wall",  "double door left", "double door right", "normal roof",
    "slanted roof", "tall roof",  "switch",           "on left wall",      "on right wall",
    "corpse",       "person"};
constexpr const char* kTileFlagNames[2] = {"on roof", "passable"};
constexpr const char* kHeaderFlagNames[2] = {"page records", "structure data"};

std::string FlagsText(std::uint32_t flags, const char* const* names, int count) {
    if (flags == 0) return "none";
    std::string out;
    for (int bit = 0; bit < 32; ++bit) {
        const std::uint32_t mask = std::uint32_t(1) << bit;
        if (!(flags & mask)) continue;
        if (!out.empty()) out += ", ";
        if (bit < count) {
            out += names[bit];
        } else {
            char hex[16];
            std::snprintf(hex, sizeof hex, "0x%X", mask);
            out += hex;
        }
    }
    return out;
}

std::int8_t S8(std::uint8_t v) { return static_cast<std::int8_t>(v); }

}  // namespace

bool JsdStructureCount(std::span<const std::uint8_t> bytes, std::uint16_t& count) {
    const TByteReader in(bytes);
    if (!in.Has(0, jsd::kHeaderSize) || std::memcmp(bytes.data(), jsd::kMagic, jsd::kMagicSize) != 0) return false;
    return in.U16(kStructures, count);
}

TResult ReadJsd(std::span<const std::uint8_t> bytes, TJsd& out) {
    out = TJsd{};
    const TByteReader in(bytes);
    if (!in.Has(0, jsd::kHeaderSize) || std::memcmp(bytes.data(), jsd::kMagic, jsd::kMagicSize) != 0)
        return rc::kNotJsd;
    in.U16(kStructures, out.Structures);
    in.U16(kStructuresStored, out.StructuresStored);
    in.U16(kStructureDataSize, out.StructureDataSize);
    in.U8(kFlags, out.Flags);
    in.U16(kTileLocationsStored, out.TileLocationsStored);
    std::uint64_t at = jsd::kHeaderSize;
    if (out.HasPageRecords()) {
        const std::uint64_t size = std::uint64_t(out.Structures) * jsd::kPageRecordSize +
                                   std::uint64_t(out.TileLocationsStored) * jsd::kTileLocationSize;
        if (!in.Has(at, size)) {
            return {rc::kBadJsd, "the file ends inside its page records and tile locations (" + std::to_string(size) +
                                     " bytes from byte 16)"};
        }
        at += size;
    }
    if (!out.HasStructureData()) return rc::kOk;
    if (!in.Has(at, out.StructureDataSize)) {
        return {rc::kBadJsd, "the file ends inside its structure data (" + std::to_string(out.StructureDataSize) +
                                 " bytes from byte " + std::to_string(at) + ")"};
    }
    const TByteReader data = in.Sub(at, out.StructureDataSize);
    std::uint64_t p = 0;
    for (int i = 0; i < out.StructuresStored; ++i) {
        if (!data.Has(p, jsd::kStructureSize)) {
            return {rc::kBadJsd, "structure " + std::to_string(i) + " of " + std::to_string(out.StructuresStored) +
                                     " lies past the structure data"};
        }
        TJsdStructure s;
        std::uint8_t b = 0;
        data.U8(p + kArmour, s.Armour);
        data.U8(p + kHitPoints, s.HitPoints);
        data.U8(p + kDensity, s.Density);
        data.U8(p + kTileCount, s.TileCount);
        data.U32(p + kStructureFlags, s.Flags);
        data.U16(p + kNumber, s.Number);
        data.U8(p + kWallOrientation, s.WallOrientation);
        data.U8(p + kDestructionPartner, b), s.DestructionPartner = S8(b);
        data.U8(p + kPartnerDelta, b), s.PartnerDelta = S8(b);
        data.U8(p + kZTileOffsetX, b), s.ZTileOffsetX = S8(b);
        data.U8(p + kZTileOffsetY, b), s.ZTileOffsetY = S8(b);
        p += jsd::kStructureSize;
        if (!data.Has(p, std::uint64_t(s.TileCount) * jsd::kTileSize)) {
            out.StructureList.push_back(std::move(s));
            return {rc::kBadJsd, "the tiles of structure " + std::to_string(i) + " run past the structure data"};
        }
        s.Tiles.resize(s.TileCount);
        for (TJsdTile& t : s.Tiles) {
            data.S16(p + kTilePosition, t.PositionFromBase);
            data.U8(p + kTileX, b), t.X = S8(b);
            data.U8(p + kTileY, b), t.Y = S8(b);
            for (int r = 0; r < jsd::kProfileSide; ++r)
                for (int c = 0; c < jsd::kProfileSide; ++c)
                    data.U8(p + kTileProfile + std::size_t(r * jsd::kProfileSide + c), t.Profile[r][c]);
            data.U8(p + kTileFlags, t.Flags);
            data.U8(p + kTileVehicleHit, t.VehicleHitLocation);
            p += jsd::kTileSize;
        }
        out.StructureList.push_back(std::move(s));
    }
    return rc::kOk;
}

std::string JsdStructureFlagsText(std::uint32_t flags) { return FlagsText(flags, kStructureFlagNames, 32); }
std::string JsdTileFlagsText(std::uint8_t flags) { return FlagsText(flags, kTileFlagNames, 2); }
std::string JsdHeaderFlagsText(std::uint8_t flags) { return FlagsText(flags, kHeaderFlagNames, 2); }

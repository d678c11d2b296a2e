// Page records as JSON (see RecordJson.h).
#include "formats/RecordJson.h"

#include <cstdint>
#include <cstdio>

namespace {

// Turns a page record into a JSON object and back. Writing puts out the named fields and, beside
// them, the record's bytes as hexadecimal text. Reading decodes that text first, refusing a bad
// one before the record is touched, then lays the named fields over the result, each checked
// against its range. A refusal is rc::kBadSheet with a detail naming the culprit; an absent key is
// no failure.
std::string Hex(const std::array<std::uint8_t, sti::kRecordSize>& bytes) {
    std::string out;
    for (std::uint8_t b : bytes) {
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02x", b);
        out += digits;
    }
    return out;
}

// Gives -1 for anything but a digit. Capitals are read too, though Hex writes small letters.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The field `key` into `value` when given: rc::kBadSheet when it is there
// but not a whole number from 0 to `most`.
template <class T>
TResult Field(const nlohmann::json& object, const char* key, std::int64_t most, T& value) {
    const auto it = object.find(key);
    if (it == object.end()) return rc::kOk;
    // The type is tested first, so 3.0 or "3" is refused before get runs. An unsigned number past
    // the signed 64-bit range turns negative in get and fails the test against 0.
    if (!it->is_number_integer() || it->get<std::int64_t>() < 0 || it->get<std::int64_t>() > most)
        return {rc::kBadSheet,
                std::string("the record's \"") + key + "\" is not a whole number from 0 to " + std::to_string(most)};
    value = static_cast<T>(it->get<std::int64_t>());
    return rc::kOk;
}

}  // namespace

nlohmann::ordered_json PageRecordJson(const TStiPageRecord& record) {
    nlohmann::ordered_json j;
    j["wallOrientation"] = record.WallOrientation;
    j["numberOfTiles"] = record.NumberOfTiles;
    j["tileLocationIndex"] = record.TileLocationIndex;
    j["currentFrame"] = record.CurrentFrame;
    j["numberOfFrames"] = record.NumberOfFrames;
    j["flags"] = record.Flags;
    j["bytes"] = Hex(record.ToBytes());
    return j;
}

TResult ReadPageRecordJson(const nlohmann::json& object, TStiPageRecord& record) {
    if (!object.is_object()) return {rc::kBadSheet, "the record is not an object"};
    std::array<std::uint8_t, sti::kRecordSize> bytes{};
    const auto it = object.find("bytes");
    if (it != object.end()) {
        const std::string text = it->is_string() ? it->get<std::string>() : std::string();
        bool ok = text.size() == 2 * bytes.size();
        // The size test guards the indexing: with a wrong length the loop never starts. "1f" gives
        // 1 << 4 | 15 = 31.
        for (std::size_t i = 0; ok && i < bytes.size(); ++i) {
            const int hi = HexDigit(text[2 * i]), lo = HexDigit(text[2 * i + 1]);
            ok = hi >= 0 && lo >= 0;
            bytes[i] = static_cast<std::uint8_t>(hi << 4 | lo);
        }
        if (!ok) return {rc::kBadSheet, "the record's \"bytes\" are not 32 hexadecimal digits"};
    }
    record = TStiPageRecord::FromBytes(bytes);
    // The list is built before the loop looks at it, so all six fields are read even when the
    // first is refused. The first refusal in list order is returned, and the record then already
    // holds the bytes and the accepted fields.
    for (TResult read :
         {Field(object, "wallOrientation", 255, record.WallOrientation),
          Field(object, "numberOfTiles", 255, record.NumberOfTiles),
          Field(object, "tileLocationIndex", 65535, record.TileLocationIndex),
          Field(object, "currentFrame", 255, record.CurrentFrame),
          Field(object, "numberOfFrames", 255, record.NumberOfFrames), Field(object, "flags", 255, record.Flags)})
        if (!read.Ok()) return read;
    return rc::kOk;
}

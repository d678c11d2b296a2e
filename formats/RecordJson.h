// A page's record of the per-page block (TStiPageRecord) as a JSON object,
// for the sheet's JSON and velmora-cli list --json, and back:
//   {"wallOrientation", "numberOfTiles", "tileLocationIndex", "currentFrame",
//    "numberOfFrames", "flags": numbers, "bytes": the 16 bytes as stored, 32
//    hexadecimal digits}
// Reading starts from "bytes" (zeros without it) and puts each field that
// is given over it, so a field edited by hand wins over the bytes.
#pragma once

#include <nlohmann/json.hpp>

#include <string>

#include "formats/Sti.h"

nlohmann::ordered_json PageRecordJson(const TStiPageRecord& record);
// rc::kBadSheet, with the field named, when a field is not a whole number
// in its range or "bytes" is not 32 hexadecimal digits.
TResult ReadPageRecordJson(const nlohmann::json& object, TStiPageRecord& record);

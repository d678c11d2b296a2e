// PLACEHOLDER (to be replaced): palette building, encoding, editing, writing.
#include "formats/Sti.h"

std::uint8_t TSti::MatchColor(const std::uint8_t*) { return 0; }
std::uint8_t TSti::FindExactColor(const std::uint8_t*) { return 0; }
std::uint8_t TSti::FindNearestColor(const std::uint8_t*) { return 0; }
int TSti::AddPaletteColor(std::uint8_t, std::uint8_t, std::uint8_t) { return 0; }
void TSti::BuildPalette(const TBitmap&, int, int, int) {}
std::vector<std::uint8_t> TSti::EncodePage(const TBitmap&, std::uint32_t& length) { length = 0; return {}; }
void TSti::UpdateOffsets() {}
int TSti::DeletePage(const std::string&) { return rc::kNoSuchPage; }
int TSti::AddPage(const TBitmap&, const std::string&, std::uint8_t, std::int16_t, std::int16_t, int, int, int) { return 0; }
int TSti::Save(std::string) { return rc::kCannotWrite; }
int TSti::Delete(const TNameList&) { return 0; }
int TSti::Add(const TNameList&, std::int32_t, const char* const*) { return 0; }

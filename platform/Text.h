// Text helpers: case-insensitive comparison, integer parsing and formatting.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Compares ignoring letter case (ASCII letters; other bytes by value).
// Negative, 0 or positive like strcmp.
int AnsiCompareText(std::string_view a, std::string_view b);
bool SameText(std::string_view a, std::string_view b);

// Integer text as the platform reads it: optional leading/trailing blanks,
// optional sign, then decimal digits, or hexadecimal after "$", "0x" or "0X".
// Fails on anything else, on an empty text and on a value outside int32.
bool TryStrToInt(std::string_view text, int32_t& value);
int32_t StrToIntDef(std::string_view text, int32_t fallback);

std::string IntToStr(long long value);

// The text fit for a terminal, as `ls -b` shows names: each control byte
// (below 0x20, and 0x7F) written as an escape, "\n", "\t", "\r", "\a", "\b",
// "\f", "\v" or three octal digits ("\033"); every other byte as it is (a
// library's paths keep their "\").
std::string EscapeControls(std::string_view text);

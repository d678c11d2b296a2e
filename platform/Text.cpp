/*
 * Compares, parses and prints short texts byte by byte, with no use of the locale. Equality goes
 * through the ordering comparison, and the parser with a fallback through the one that reports
 * failure, so each pair shares one set of rules. Parsing narrows a view of the caller's text step
 * by step, blanks first, then sign, then hexadecimal prefix, and the digits left decide the
 * result.
 */
#include "platform/Text.h"

#include <limits>

namespace {

unsigned char Lower(unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

// Both sides are folded to lower case as unsigned bytes, so bytes from 0x80 up sort after ASCII,
// and "_" (0x5F) sorts before "A", which counts as 0x61.
int AnsiCompareText(std::string_view a, std::string_view b) {
    const std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char ca = Lower(static_cast<unsigned char>(a[i]));
        const unsigned char cb = Lower(static_cast<unsigned char>(b[i]));
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    // With the common part equal, the shorter text comes first: "ab" before "abc".
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

bool SameText(std::string_view a, std::string_view b) { return a.size() == b.size() && AnsiCompareText(a, b) == 0; }

// `value` is written only on success. The sign comes before the prefix, so "-$10" gives -16 while
// "$-10" fails.
bool TryStrToInt(std::string_view text, int32_t& value) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && IsBlank(text[begin])) ++begin;
    while (end > begin && IsBlank(text[end - 1])) --end;
    std::string_view s = text.substr(begin, end - begin);

    bool negative = false;
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
        negative = s[0] == '-';
        s.remove_prefix(1);
    }

    bool hex = false;
    if (!s.empty() && s[0] == '$') {
        hex = true;
        s.remove_prefix(1);
    } else if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        hex = true;
        s.remove_prefix(2);
    }
    if (s.empty()) return false;

    if (hex) {
        // Hexadecimal is read as 32 bits: "$FFFFFFFF" is -1.
        std::uint64_t v = 0;
        for (char c : s) {
            const int d = HexDigit(c);
            if (d < 0) return false;
            v = v * 16 + static_cast<std::uint64_t>(d);
            // Checking after each digit keeps `v` far from overflowing 64 bits, however long the
            // text; leading zeros cost nothing.
            if (v > 0xFFFFFFFFull) return false;
        }
        std::uint32_t bits = static_cast<std::uint32_t>(v);
        // Negation wraps in 32 bits, so "-$FFFFFFFF" gives 1.
        if (negative) bits = 0u - bits;
        value = static_cast<int32_t>(bits);
        return true;
    }

    std::int64_t v = 0;
    // The negative side reaches one further: "-2147483648" passes, "2147483648" fails. The 64-bit
    // type holds that magnitude before the sign is applied.
    const std::int64_t limit = negative ? -static_cast<std::int64_t>(std::numeric_limits<int32_t>::min())
                                        : std::numeric_limits<int32_t>::max();
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
        if (v > limit) return false;
    }
    value = static_cast<int32_t>(negative ? -v : v);
    return true;
}

int32_t StrToIntDef(std::string_view text, int32_t fallback) {
    int32_t value = 0;
    return TryStrToInt(text, value) ? value : fallback;
}

std::string IntToStr(long long value) { return std::to_string(value); }

std::string EscapeControls(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        // Tested as unsigned: where char is signed, UTF-8 bytes would be negative and fall below
        // 0x20.
        if (c >= 0x20 && c != 0x7F) {
            out += ch;
            continue;
        }
        out += '\\';
        switch (c) {
            case '\n':
                out += 'n';
                break;
            case '\t':
                out += 't';
                break;
            case '\r':
                out += 'r';
                break;
            case '\a':
                out += 'a';
                break;
            case '\b':
                out += 'b';
                break;
            case '\f':
                out += 'f';
                break;
            case '\v':
                out += 'v';
                break;
            default:
                // Always three digits, so a digit following in the text cannot be taken into the
                // escape: 0x7F gives 1, 7, 7.
                out += static_cast<char>('0' + (c >> 6));
                out += static_cast<char>('0' + ((c >> 3) & 7));
                out += static_cast<char>('0' + (c & 7));
        }
    }
    return out;
}

// Entry names of SLF libraries. Letter case is folded for ASCII letters
// only, as the rest of the program compares names (platform/Text.h).
#include "formats/SlfNames.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "formats/SlfLayout.h"

namespace {

// The length of the UTF-8 sequence at `at`, or 0 when none starts there
// (overlong forms, surrogates and code points past U+10FFFF refused).
std::size_t SequenceLength(std::string_view s, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(s[i]); };
    const std::uint8_t b = byte(at);
    if (b < 0x80) return 1;
    std::size_t n = 0;
    std::uint32_t cp = 0, least = 0;
    if ((b & 0xE0) == 0xC0) {
        n = 2, cp = b & 0x1Fu, least = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
        n = 3, cp = b & 0x0Fu, least = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
        n = 4, cp = b & 0x07u, least = 0x10000;
    } else {
        return 0;
    }
    if (s.size() - at < n) return 0;
    for (std::size_t k = 1; k < n; ++k) {
        if ((byte(at + k) & 0xC0) != 0x80) return 0;
        cp = cp << 6 | (byte(at + k) & 0x3Fu);
    }
    if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return n;
}

char Folded(char c) {
    if (c >= 'A' && c <= 'Z') return static_cast<char>(c - 'A' + 'a');
    return c == '\\' ? '/' : c;
}

// One character of a name at `at` (a whole UTF-8 sequence, or one byte
// where none starts).
std::size_t CharLength(std::string_view s, std::size_t at) {
    const std::size_t n = SequenceLength(s, at);
    return n == 0 ? 1 : n;
}

}  // namespace

std::string SlfEntryNameProblem(std::string_view name) {
    if (name.empty()) return "the name is empty";
    if (name.size() >= slf::kTextFieldSize)
        return "the name is " + std::to_string(name.size()) + " bytes long, more than a library's 255";
    for (std::size_t at = 0; at < name.size();) {
        const std::size_t n = SequenceLength(name, at);
        if (n == 0) return "the name is not valid UTF-8";
        if (n == 1 && (static_cast<std::uint8_t>(name[at]) < 0x20 || name[at] == 0x7F))
            return "the name holds a control character";
        at += n;
    }
    if (name[0] == '\\' || name[0] == '/') return "the name is an absolute path";
    if (name.size() >= 2 && name[1] == ':') return "the name begins with a drive letter";
    std::size_t start = 0;
    for (std::size_t i = 0; i <= name.size(); ++i) {
        if (i < name.size() && name[i] != '\\' && name[i] != '/') continue;
        const std::string_view part = name.substr(start, i - start);
        if (part.empty()) return "the name has an empty folder name";
        if (part == "." || part == "..") return "the name holds '" + std::string(part) + "'";
        start = i + 1;
    }
    return {};
}

std::string SlfLookupName(std::string_view name) {
    std::string out(name);
    for (char& c : out) c = Folded(c);
    return out;
}

std::string SlfSortKey(std::string_view name) {
    std::string out(name);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

bool SlfHasWildcard(std::string_view pattern) { return pattern.find_first_of("*?") != std::string_view::npos; }

bool SlfNameMatches(std::string_view pattern, std::string_view name) {
    // The positions of the name that the pattern read so far can reach,
    // carried through the pattern once: a "*" reaches every position after
    // one it stands at by whole characters, "?" the next character's end, a
    // letter the next byte when it is the same. Linear in the name for each
    // character of the pattern, never exponential; and exact where a
    // character is a lone byte among sequences, which a single backtracking
    // "*" is not (it steps from another start).
    std::vector<char> at(name.size() + 1, 0), next(name.size() + 1, 0);
    at[0] = 1;
    for (const char p : pattern) {
        bool any = false;
        if (p == '*') {
            for (std::size_t n = 0; n < name.size(); ++n)
                if (at[n]) at[n + CharLength(name, n)] = 1;
            any = true;
        } else {
            std::fill(next.begin(), next.end(), 0);
            for (std::size_t n = 0; n < name.size(); ++n) {
                if (!at[n]) continue;
                if (p == '?') {
                    next[n + CharLength(name, n)] = 1, any = true;
                } else if (Folded(p) == Folded(name[n])) {
                    next[n + 1] = 1, any = true;
                }
            }
            at.swap(next);
        }
        if (!any) return false;
    }
    return at[name.size()] != 0;
}

std::string SlfBackslashed(std::string_view name) {
    std::string out(name);
    for (char& c : out)
        if (c == '/') c = '\\';
    return out;
}

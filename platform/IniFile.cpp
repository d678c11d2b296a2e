// The INI file.
//
// Text lines, each ending in LF or CR LF. "[name]" starts a section; within
// a section "key=value" sets a key: the key is the text before the first "=",
// the value the text after it, both with surrounding blanks removed. Lines
// starting with ";" or "#" are comments. Other lines, and keys outside any
// section, mean nothing and are kept as they are.
//
// A write reads the whole file, changes the one line of the key (or adds it
// at the end of its section, or adds the section at the end of the file), and
// replaces the file with the result in one go through ReplaceFile
// (platform/Files.h): a link is written through, a read-only file is refused,
// and a failed write leaves the old file as it was.
#include "platform/IniFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/PlatformError.h"
#include "platform/Text.h"

namespace {

constexpr std::size_t kMaxValueLength = 2047;

struct TLine {
    std::string text;  // without its line end
    std::string end;   // "\n", "\r\n" or "" (last line without one)
};

enum class TKind { Other, Section, Key };

struct TParsed {
    TKind kind = TKind::Other;
    std::string_view name;   // section or key name
    std::string_view value;  // for keys
};

std::string_view TrimBlanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

TParsed ParseLine(std::string_view text) {
    TParsed p;
    const std::string_view t = TrimBlanks(text);
    if (t.empty() || t.front() == ';' || t.front() == '#') return p;
    if (t.front() == '[') {
        const std::size_t close = t.find(']');
        p.kind = TKind::Section;
        p.name = TrimBlanks(t.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
        return p;
    }
    const std::size_t eq = t.find('=');
    if (eq == std::string_view::npos) return p;
    p.kind = TKind::Key;
    p.name = TrimBlanks(t.substr(0, eq));
    p.value = TrimBlanks(t.substr(eq + 1));
    return p;
}

// No settings file needs more than this; a larger one is no settings file.
constexpr std::uint64_t kMaxFileBytes = 1 << 20;

// Reads the whole file; false when it does not exist. What is not a plain
// file (a pipe, a device) or is larger than kMaxFileBytes reads as absent
// too, before anything is read from it. An existing file that cannot be read
// raises when `forWrite` (writing would lose its content), and so does a
// plain file too large to be settings: it is not replaced.
bool ReadWholeFile(const std::string& path, std::string& bytes, bool forWrite, const std::string& fullPath) {
    bytes.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (forWrite && errno != ENOENT) throw EFileError("Unable to write to " + fullPath);
        return false;
    }
    struct stat st {};
    bool failed = ::fstat(fd, &st) != 0;
    if (!failed && !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    if (!failed && static_cast<std::uint64_t>(st.st_size) > kMaxFileBytes) {
        ::close(fd);
        if (forWrite) throw EFileError("Unable to write to " + fullPath);
        return false;
    }
    // A write in place that was killed halfway is undone first.
    if (!failed) RecoverInterruptedWrite(path, fd);
    char chunk[16384];
    while (!failed) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) failed = true;
        if (n <= 0) break;
        bytes.append(chunk, static_cast<std::size_t>(n));
        // A file that grows while it is read is still held to the bound.
        if (bytes.size() > kMaxFileBytes) failed = true;
    }
    ::close(fd);
    if (failed) {
        if (forWrite) throw EFileError("Unable to write to " + fullPath);
        bytes.clear();
        return false;
    }
    return true;
}

std::vector<TLine> SplitLines(const std::string& bytes) {
    std::vector<TLine> lines;
    std::size_t pos = 0;
    // A byte-order mark in front of the first line is not part of it.
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        lines.push_back({std::string(), std::string("\xEF\xBB\xBF")});
        pos = 3;
    }
    while (pos < bytes.size()) {
        const std::size_t nl = bytes.find('\n', pos);
        if (nl == std::string::npos) {
            lines.push_back({bytes.substr(pos), std::string()});
            break;
        }
        std::size_t textEnd = nl;
        if (textEnd > pos && bytes[textEnd - 1] == '\r') --textEnd;
        lines.push_back({bytes.substr(pos, textEnd - pos), bytes.substr(textEnd, nl + 1 - textEnd)});
        pos = nl + 1;
    }
    return lines;
}

const std::string& TextOf(const TLine& line) { return line.text; }
const std::string& TextOf(const std::string& text) { return text; }

// Index of the line holding the key, or -1 (lines as TLine or as their texts).
template <typename TLines>
long FindKey(const TLines& lines, std::string_view section, std::string_view key) {
    bool inSection = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const TParsed p = ParseLine(TextOf(lines[i]));
        if (p.kind == TKind::Section)
            inSection = SameText(p.name, section);
        else if (inSection && p.kind == TKind::Key && SameText(p.name, key))
            return static_cast<long>(i);
    }
    return -1;
}

// A key line's value as read back.
std::string ValueOf(const std::string& line) { return std::string(ParseLine(line).value.substr(0, kMaxValueLength)); }

std::int32_t IntegerOf(const std::string& text, std::int32_t fallback) {
    std::int32_t value = 0;
    return TryStrToInt(text, value) ? value : fallback;
}

// The line end given to a last line that had none. A text that ends in CR
// gets CR LF, so that its CR stays part of the value instead of joining the
// new LF as a line end.
std::string EndAdded(const std::string& text, const std::string& newEnd) {
    return !text.empty() && text.back() == '\r' ? std::string("\r\n") : newEnd;
}

std::string FullPath(const std::string& path) {
    if (!path.empty() && path.front() == '/') return path;
    const std::string cwd = GetCurrentDir();
    if (cwd.empty()) return path;
    return cwd.back() == '/' ? cwd + path : cwd + "/" + path;
}

}  // namespace

TIniFile::TIniFile(std::string path) : path_(std::move(path)) {}

std::string TIniFile::ReadString(const std::string& section, const std::string& key,
                                 const std::string& fallback) const {
    std::string bytes;
    if (!ReadWholeFile(path_, bytes, false, std::string())) return fallback;
    const std::vector<TLine> lines = SplitLines(bytes);
    const long at = FindKey(lines, section, key);
    if (at < 0) return fallback;
    return ValueOf(lines[static_cast<std::size_t>(at)].text);
}

std::int32_t TIniFile::ReadInteger(const std::string& section, const std::string& key, std::int32_t fallback) const {
    return IntegerOf(ReadString(section, key, std::string()), fallback);
}

bool TIniFile::ReadBool(const std::string& section, const std::string& key, bool fallback) const {
    return ReadInteger(section, key, fallback ? 1 : 0) != 0;
}

// --- the file read once ------------------------------------------------------------------

TIniSnapshot::TIniSnapshot(const std::string& path) {
    std::string bytes;
    if (!ReadWholeFile(path, bytes, false, std::string())) return;
    for (TLine& line : SplitLines(bytes)) lines_.push_back(std::move(line.text));
}

std::string TIniSnapshot::ReadString(const std::string& section, const std::string& key,
                                     const std::string& fallback) const {
    const long at = FindKey(lines_, section, key);
    return at < 0 ? fallback : ValueOf(lines_[static_cast<std::size_t>(at)]);
}

std::int32_t TIniSnapshot::ReadInteger(const std::string& section, const std::string& key,
                                       std::int32_t fallback) const {
    return IntegerOf(ReadString(section, key, std::string()), fallback);
}

bool TIniSnapshot::ReadBool(const std::string& section, const std::string& key, bool fallback) const {
    return ReadInteger(section, key, fallback ? 1 : 0) != 0;
}

void TIniFile::WriteString(const std::string& section, const std::string& key, const std::string& value) {
    const std::string fullPath = FullPath(path_);
    std::string bytes;
    ReadWholeFile(path_, bytes, true, fullPath);
    std::vector<TLine> lines = SplitLines(bytes);

    // A line break inside the value would split it into lines of its own.
    std::string flat = value;
    for (char& c : flat)
        if (c == '\r' || c == '\n') c = ' ';

    // New lines end as their neighbour does (LF in a new file).
    std::string newEnd = "\n";
    for (const TLine& line : lines)
        if (line.end == "\r\n" || line.end == "\n") {
            newEnd = line.end;
            break;
        }

    const long at = FindKey(lines, section, key);
    if (at >= 0) {
        TLine& line = lines[static_cast<std::size_t>(at)];
        line.text = std::string(ParseLine(line.text).name) + "=" + flat;
    } else {
        // The end of the section: after its last key, or its header.
        long insertAfter = -1;
        bool inSection = false;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const TParsed p = ParseLine(lines[i].text);
            if (p.kind == TKind::Section) {
                if (insertAfter >= 0 && inSection) break;  // the first section of that name takes the key
                inSection = SameText(p.name, section);
                if (inSection) insertAfter = static_cast<long>(i);
            } else if (inSection && p.kind == TKind::Key) {
                insertAfter = static_cast<long>(i);
            }
        }
        if (insertAfter < 0) {
            if (!lines.empty() && (lines.back().end == "\n" || lines.back().end == "\r\n")) newEnd = lines.back().end;
            if (!lines.empty() && lines.back().end.empty() && !lines.back().text.empty())
                lines.back().end = EndAdded(lines.back().text, newEnd);
            if (!lines.empty() && !TrimBlanks(lines.back().text).empty()) lines.push_back({std::string(), newEnd});
            lines.push_back({"[" + section + "]", newEnd});
            lines.push_back({key + "=" + flat, newEnd});
        } else {
            TLine& before = lines[static_cast<std::size_t>(insertAfter)];
            if (before.end == "\n" || before.end == "\r\n")
                newEnd = before.end;
            else
                before.end = EndAdded(before.text, newEnd);
            lines.insert(lines.begin() + insertAfter + 1, TLine{key + "=" + flat, newEnd});
        }
    }

    std::string out;
    out.reserve(bytes.size() + key.size() + flat.size() + section.size() + 8);
    for (const TLine& line : lines) {
        out += line.text;
        out += line.end;
    }
    try {
        ReplaceFileContents(path_, std::span(out.data(), out.size()));
    } catch (const EFileError&) {
        throw EFileError("Unable to write to " + fullPath);
    }
}

void TIniFile::WriteInteger(const std::string& section, const std::string& key, std::int32_t value) {
    WriteString(section, key, IntToStr(value));
}

void TIniFile::WriteBool(const std::string& section, const std::string& key, bool value) {
    WriteString(section, key, value ? "1" : "0");
}

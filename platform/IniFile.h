// The INI file. Every call opens the file by its path anew; a write reaches
// the file before the call returns. Section and key names match ignoring
// letter case. Lines the program does not know (other sections, other keys,
// comments, blank lines) survive a write untouched. A missing file reads as
// the defaults and is created by the first write. A write that fails raises
// EFileError "Unable to write to <full path>".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class TIniFile {
public:
    explicit TIniFile(std::string path);
    const std::string& FileName() const { return path_; }

    // Text values are read back to at most 2047 characters.
    std::string ReadString(const std::string& section, const std::string& key, const std::string& fallback) const;
    // Decimal, or hexadecimal with "$", "0x" or "0X"; anything else gives the fallback.
    std::int32_t ReadInteger(const std::string& section, const std::string& key, std::int32_t fallback) const;
    // Read as an integer: true when not 0.
    bool ReadBool(const std::string& section, const std::string& key, bool fallback) const;

    void WriteString(const std::string& section, const std::string& key, const std::string& value);
    void WriteInteger(const std::string& section, const std::string& key, std::int32_t value);
    void WriteBool(const std::string& section, const std::string& key, bool value);  // "1" or "0"

private:
    std::string path_;
};

// The INI file as it was read once, when this was made: its reads answer
// as TIniFile's would have then, from that one reading (for reading many
// keys at once, as the settings are at start-up).
class TIniSnapshot {
public:
    explicit TIniSnapshot(const std::string& path);

    std::string ReadString(const std::string& section, const std::string& key, const std::string& fallback) const;
    std::int32_t ReadInteger(const std::string& section, const std::string& key, std::int32_t fallback) const;
    bool ReadBool(const std::string& section, const std::string& key, bool fallback) const;

private:
    std::vector<std::string> lines_;  // the lines' texts, without their ends
};

// File access at the edge of the formats: whole ranges are read into memory
// and parsed from there. Reads never ask for more than the file holds, so no
// allocation is larger than the file can supply.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

class TInFile {
public:
    TInFile() = default;
    ~TInFile() { Close(); }
    TInFile(const TInFile&) = delete;
    TInFile& operator=(const TInFile&) = delete;

    // Opens for reading; false when the file cannot be opened (or is a folder).
    bool Open(const std::string& path);
    void Close();
    bool IsOpen() const { return file_ != nullptr; }
    std::uint64_t Size() const { return size_; }

    // Reads up to `length` bytes at `offset`, cut to what the file holds;
    // returns the bytes actually read.
    std::vector<std::uint8_t> ReadAt(std::uint64_t offset, std::uint64_t length);
    // The same into `out`, which holds at least min(length, Size() - offset)
    // bytes, without filling a buffer first; returns the count read.
    std::size_t ReadInto(std::uint64_t offset, std::uint64_t length, std::uint8_t* out);

private:
    std::FILE* file_ = nullptr;
    std::uint64_t size_ = 0;
};

// Writes the bytes to `path` through a new file beside it that is moved over
// `path` only when every write succeeded. False when the file cannot be
// created or written (EFileError from the platform); the old file then stays
// as it was. Any other platform error passes to the caller.
bool WriteFileAtomically(const std::string& path, const std::vector<std::uint8_t>& bytes);

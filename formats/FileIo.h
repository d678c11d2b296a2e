// File access at the edge of the formats: whole ranges are read into memory
// and parsed from there. Reads never ask for more than the file holds, so no
// allocation is larger than the file can supply.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TSharedFile;

class TInFile {
public:
    TInFile() = default;
    ~TInFile() { Close(); }
    TInFile(const TInFile&) = delete;
    TInFile& operator=(const TInFile&) = delete;

    // Opens for reading; false when the file cannot be opened (or is not a
    // plain file). A write in place that was killed halfway is rolled back
    // first (RecoverInterruptedWrite), unless `recover` is false: a library
    // is never written in place, so an image read from inside one skips the
    // journal's lookups.
    bool Open(const std::string& path, bool recover = true);
    // Reads `file` without opening it again (and leaves it open on Close).
    void View(const TSharedFile& file);
    void Close();
    bool IsOpen() const { return fd_ >= 0; }
    std::uint64_t Size() const { return size_; }

    // Reads up to `length` bytes at `offset`, cut to what the file held when
    // it was opened; returns the bytes actually read.
    std::vector<std::uint8_t> ReadAt(std::uint64_t offset, std::uint64_t length);
    // The same into `out`, which holds at least min(length, Size() - offset)
    // bytes, without filling a buffer first; returns the count read.
    std::size_t ReadInto(std::uint64_t offset, std::uint64_t length, std::uint8_t* out);

    // True once a read has failed or come up shorter than the file's size at
    // open promised (a read error, or the file cut by another program): what
    // was read is not the file, and nothing may be made of it. ReadError()
    // says why, in words.
    bool Failed() const { return failed_; }
    std::string ReadError() const;

private:
    friend class TSharedFile;
    int fd_ = -1;
    bool owned_ = false;  // Close closes fd_
    std::uint64_t size_ = 0;
    bool failed_ = false;
    int errno_ = 0;
};

// A file opened once and read by many threads at once: a library whose
// entries the gallery's workers read. Each reader views it through a TInFile
// of its own (reads at offsets share no position, and each keeps its own
// failure); the file closes with its last holder. Opening a file costs more
// than reading a small image from it, and opens on many threads wait for
// one another on the process's table of files.
class TSharedFile {
public:
    // Opened for reading as TInFile::Open(path, false) opens; null when the
    // file cannot be opened or is not a plain file.
    static std::shared_ptr<const TSharedFile> Open(const std::string& path);
    ~TSharedFile();
    TSharedFile(const TSharedFile&) = delete;
    TSharedFile& operator=(const TSharedFile&) = delete;

private:
    TSharedFile(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
    friend class TInFile;
    const int fd_;
    const std::uint64_t size_;
};

// Writes the bytes to `path` through a new file beside it that is moved over
// `path` only when every write succeeded. False when the file cannot be
// created or written (EFileError from the platform), with errno set to the
// system's error (ENOSPC, EACCES, ...); the old file then stays as it was.
// Any other platform error passes to the caller.
bool WriteFileAtomically(const std::string& path, const std::vector<std::uint8_t>& bytes);

// SLF libraries: see SlfLayout.h for the file layout.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "formats/Ja.h"
#include "formats/SlfLayout.h"
#include "platform/NameList.h"

class TInFile;

inline constexpr std::size_t kSlfHeaderSize = slf::kHeaderSize;
inline constexpr std::size_t kSlfEntrySize = slf::kEntrySize;
inline constexpr std::uint8_t kSlfCurrent = slf::kStateCurrent;
inline constexpr std::uint8_t kSlfOld = slf::kStateOld;
inline constexpr std::uint8_t kSlfDeleted = slf::kStateDeleted;

class TSlfRecord final : public TObject {
public:
    // The 280 bytes of the index entry exactly as read from the file.
    std::array<std::uint8_t, kSlfEntrySize> Raw() const;
    std::string EntryName() const;      // bytes 0..255 up to the first zero
    std::uint32_t EntryOffset() const;  // bytes 256..259
    std::uint32_t EntryLength() const;  // bytes 260..263
    // Byte 264: kSlfCurrent, kSlfOld (an old copy kept beside the current
    // one) or kSlfDeleted; the game opens only the current entry of a name.
    std::uint8_t EntryState() const;
    // Bytes 268..275: the file's time, in 100-nanosecond steps since 1601
    // (UTC); 0 when none was stored.
    std::uint64_t EntryTime() const;

private:
    friend class TSlf;
    // The name field up to its last nonzero byte, in the library's name
    // store (valid while the library stays open); the bytes after it are zero.
    const std::uint8_t* field_ = nullptr;
    std::uint16_t fieldSize_ = 0;                           // bytes of the name field kept
    std::uint16_t nameSize_ = 0;                            // bytes before the first zero
    std::array<std::uint8_t, kSlfEntrySize - 256> tail_{};  // bytes 256..279
};

class TSlf : public TJa {
public:
    TSlf() = default;
    ~TSlf() override;

    // Reads the header and the index (always from the start of the file).
    // rc::kOk; rc::kCannotOpenLibrary when the file cannot be opened.
    rc Open(std::string path, std::int32_t offset) override;
    // Writes entry i to the file of the i-th name, each through ReplaceFile
    // (platform/Files.h). rc::kOk; rc::kCannotWrite when the library cannot be
    // opened; rc::kCannotCreateOutput when an output file cannot be created or
    // written, or is the library itself (earlier files stay; that name keeps
    // its old file, or none); rc::kBadPageIndex when there are more names than
    // entries (the entries before are written).
    rc Extract(const TNameList& names) override;
    rc Extract2(const TNameList& names) override;
    rc List() override;
    std::string ListText() const;  // what List prints
    void ClearEntries();

    std::string LibraryPath() const;  // header bytes 256..511 up to the first zero
    std::int32_t EntryCount() const;  // header bytes 512..515
    // Copies the data of entry `index` to the open descriptor `fd`, as far as
    // the library file reaches, through a bounded buffer. `library` is
    // FileName, opened. rc::kOk, rc::kCannotCreateOutput when a write
    // fails, or rc::kCannotOpenLibrary when a read of the library fails
    // (library.Failed()); `copied` counts the bytes
    // written (less than EntryLength when the file ends inside the entry).
    rc CopyEntry(TInFile& library, int index, int fd, std::uint64_t& copied) const;

    // The entries the game reads: of the current entries of one name (the
    // listed name, letter case ignored, "\\" and "/" alike) the last in the
    // index; their indices in index order.
    std::vector<int> GameEntries() const;
    // The entry the game reads for `name` (a listed name, or an entry name
    // without the library path), or -1.
    int GameEntry(const std::string& name) const;

    TSlfRecord* Entry(int index) const { return static_cast<TSlfRecord*>(Entries.Objects(index)); }

    // Whether the file opened last is laid out as a library: its index lies
    // inside the file after the 532-byte header, and every entry's data
    // inside the file between the header and the index (a count of 0 or
    // less is an empty index). rc::kOk, or
    // rc::kNotLibrary with the detail saying what lies elsewhere. Open takes
    // what it can of any file; the commands and the viewer ask this first.
    TResult CheckLayout() const;
    // The size of the file opened last.
    std::uint64_t FileSize() const { return fileSize_; }

    std::array<std::uint8_t, kSlfHeaderSize> LibraryHeader{};
    TNameList Entries;
    std::string FileName;

private:
    // The records, and the store of their name fields in blocks that never
    // move.
    std::vector<TSlfRecord> records_;
    std::vector<std::unique_ptr<std::uint8_t[]>> names_;
    std::uint64_t fileSize_ = 0;
};

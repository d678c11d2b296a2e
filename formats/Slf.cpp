// SLF libraries: many game files packed into one.
//
// File layout (all integers little-endian; no magic number, version or
// checksum):
//
//   bytes 0..255      not interpreted (kept in LibraryHeader)
//   bytes 256..511    LibraryPath: text up to the first zero byte, or the
//                     whole field when it has none; the prefix of every
//                     entry's name
//   bytes 512..515    EntryCount: signed 32-bit, number of index entries
//   bytes 516..531    not interpreted
//   bytes 532..       the entries' data, each found only through its offset
//   last 280 * EntryCount bytes: the index, entry 0 first, the last entry
//                     ending exactly at the end of the file
//
// One 280-byte index entry:
//
//   bytes 0..255      EntryName: text up to the first zero byte (or the
//                     whole field)
//   bytes 256..259    EntryOffset: unsigned 32-bit position of the entry's
//                     data from the start of the library file
//   bytes 260..263    EntryLength: unsigned 32-bit length of the data
//   bytes 264..279    not interpreted, carried in the record
//
// An entry is listed under LibraryPath immediately followed by EntryName.
//
// Entry i is the 280 bytes at file size - (EntryCount - i) * 280. An index
// that fits in the file gives exactly EntryCount entries at those positions,
// even where it overlaps the header. When the header's count claims a larger
// index than the file holds, only the entries that lie wholly after the
// 532-byte header are real: Open keeps the last (file size - 532) / 280 of
// them, in index order, and never reads or allocates more than the file
// holds. An entry's data is read only as far as the file reaches.
#include "formats/Slf.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/Bytes.h"
#include "formats/FileIo.h"
#include "platform/Files.h"
#include "platform/PlatformError.h"

namespace {

constexpr std::size_t kLibraryPathOffset = 256;
constexpr std::size_t kTextFieldSize = 256;
constexpr std::size_t kEntryCountOffset = 512;
constexpr std::size_t kEntryOffsetField = 256;
constexpr std::size_t kEntryLengthField = 260;

// Entry data is copied through a buffer of at most this many bytes.
constexpr std::uint64_t kCopyChunk = 1 << 20;

constexpr int kListNameWidth = 50;
constexpr int kListSizeWidth = 10;
const std::string kListRule(79, '-');

// Text of a fixed-size field up to its first zero byte.
std::string FieldText(const std::uint8_t* field, std::size_t size) {
    const std::uint8_t* end = std::find(field, field + size, std::uint8_t{0});
    return std::string(reinterpret_cast<const char*>(field), static_cast<std::size_t>(end - field));
}

// "%-<width>s" for a text or a number, as printf pads it: never cut.
void AppendPadded(std::string& out, const std::string& text, int width) {
    out += text;
    if (text.size() < static_cast<std::size_t>(width)) out.append(static_cast<std::size_t>(width) - text.size(), ' ');
}

}  // namespace

std::string TSlfRecord::EntryName() const { return FieldText(Raw.data(), std::min(Raw.size(), kTextFieldSize)); }

std::uint32_t TSlfRecord::EntryOffset() const { return FieldU32(Raw, kEntryOffsetField); }

std::uint32_t TSlfRecord::EntryLength() const { return FieldU32(Raw, kEntryLengthField); }

TSlf::~TSlf() { ClearEntries(); }

std::string TSlf::LibraryPath() const { return FieldText(LibraryHeader.data() + kLibraryPathOffset, kTextFieldSize); }

std::int32_t TSlf::EntryCount() const { return FieldS32(LibraryHeader, kEntryCountOffset); }

void TSlf::ClearEntries() {
    Entries.Clear();
    records_.clear();
    records_.shrink_to_fit();
    index_.reset();
}

int TSlf::Open(std::string path, std::int32_t /*offset: a library is always read from its start*/) {
    ClearEntries();
    FileName = path;
    TInFile file;
    if (!file.Open(path)) return rc::kCannotOpenLibrary;

    // A file shorter than the header leaves the rest of the header zero.
    std::vector<std::uint8_t> header = file.ReadAt(0, kSlfHeaderSize);
    LibraryHeader.fill(0);
    std::copy(header.begin(), header.end(), LibraryHeader.begin());

    const std::int32_t count = EntryCount();
    const std::uint64_t size = file.Size();
    if (count <= 0) return rc::kOk;

    // The whole index in one read, cut to the entries that fit after the header.
    const std::uint64_t claimed = static_cast<std::uint64_t>(count);
    const std::uint64_t afterHeader = size > kSlfHeaderSize ? (size - kSlfHeaderSize) / kSlfEntrySize : 0;
    const std::uint64_t wanted = claimed <= size / kSlfEntrySize ? claimed : std::min(claimed, afterHeader);
    const std::uint64_t indexStart = size - wanted * kSlfEntrySize;
    // Read without filling the buffer first: it is the bulk of an open library.
    index_ = std::make_unique_for_overwrite<std::uint8_t[]>(static_cast<std::size_t>(wanted * kSlfEntrySize));
    const std::size_t read = file.ReadInto(indexStart, wanted * kSlfEntrySize, index_.get());
    file.Close();

    // A read that comes up short yields the whole entries it did deliver.
    // Records point into the index; names are made when asked for.
    const std::size_t got = read / kSlfEntrySize;
    records_.resize(got);
    Entries.Reserve(got);
    Entries.SetNamer([prefix = LibraryPath()](const TObject& record, std::string& out) {
        out += prefix;
        const std::span<const std::uint8_t> raw = static_cast<const TSlfRecord&>(record).Raw;
        out.append(
            reinterpret_cast<const char*>(raw.data()),
            static_cast<std::size_t>(std::find(raw.data(), raw.data() + kTextFieldSize, std::uint8_t{0}) - raw.data()));
    });
    for (std::size_t i = 0; i < got; ++i) {
        records_[i].Raw = std::span<const std::uint8_t>(index_.get() + i * kSlfEntrySize, kSlfEntrySize);
        Entries.AddNamed(&records_[i]);
    }
    return rc::kOk;
}

int TSlf::CopyEntry(TInFile& library, int index, int fd, std::uint64_t& copied) const {
    copied = 0;
    const TSlfRecord* record = Entry(index);
    const std::uint64_t start = record->EntryOffset();
    const std::uint64_t end = std::min<std::uint64_t>(start + record->EntryLength(), library.Size());
    for (std::uint64_t at = start; at < end;) {
        std::vector<std::uint8_t> chunk = library.ReadAt(at, std::min(kCopyChunk, end - at));
        if (chunk.empty()) break;  // the file ended early: what was there is copied
        if (!WriteAll(fd, std::span<const std::uint8_t>(chunk))) return rc::kCannotCreateOutput;
        at += chunk.size();
        copied += chunk.size();
    }
    return rc::kOk;
}

int TSlf::Extract(const TNameList& names) {
    TInFile library;
    if (!library.Open(FileName)) return rc::kCannotWrite;
    struct stat libraryFile {};
    if (::stat(FileName.c_str(), &libraryFile) != 0) return rc::kCannotWrite;

    for (int i = 0; i < names.Count(); ++i) {
        // Names are matched to entries by position; there is nothing to write
        // for a name past the last entry.
        if (i >= Entries.Count()) return rc::kBadPageIndex;

        // The library itself (under any name) is never written over while it
        // is being read.
        const std::string& target = names.Strings(i);
        struct stat existing {};
        if (::stat(target.c_str(), &existing) == 0 && existing.st_dev == libraryFile.st_dev &&
            existing.st_ino == libraryFile.st_ino)
            return rc::kCannotCreateOutput;
        try {
            ReplaceFile(
                target,
                [&](int fd) {
                    std::uint64_t copied = 0;
                    return CopyEntry(library, i, fd, copied) == rc::kOk;
                },
                TDurability::kRemade);
        } catch (const EFileError&) {
            // Nothing is left for that name but what was there before.
            return rc::kCannotCreateOutput;
        }
    }
    return rc::kOk;
}

int TSlf::Extract2(const TNameList& names) { return Extract(names); }

std::string TSlf::ListText() const {
    std::string out;
    // Most lines are as wide as the columns; longer names only grow it.
    out.reserve(static_cast<std::size_t>(Entries.Count() + 3) * (kListNameWidth + kListSizeWidth + 1));
    AppendPadded(out, "Name", kListNameWidth);
    out += "Size\n";
    out += kListRule + "\n";
    for (int i = 0; i < Entries.Count(); ++i) {
        // The name as the list makes it, without keeping it.
        const std::size_t start = out.size();
        Entries.AppendText(i, out);
        const std::size_t width = out.size() - start;
        const std::size_t column = kListNameWidth;
        if (width < column) out.append(column - width, ' ');
        AppendPadded(out, std::to_string(Entry(i)->EntryLength()), kListSizeWidth);
        out += '\n';
    }
    out += kListRule + "\n";
    return out;
}

int TSlf::List() { return PrintListing(ListText()); }

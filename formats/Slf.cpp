// SLF libraries: many game files packed into one.
//
// The file layout and the names of its field offsets are in SlfLayout.h.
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
//
// An open library keeps each entry's 280 bytes in its record without
// keeping the zero bytes that end its name field: the field up to its last
// nonzero byte (all of it when it is all text, or when bytes follow the
// name's zero) goes into a store of 64 KiB blocks, bytes 256..279 into the
// record. The index is read in pieces through one buffer of under 128 KiB.
// Nothing an open allocates is large: opening one library after another
// reuses the memory of the last, where a copy of a whole large index would
// come as fresh pages from the system on every open.
#include "formats/Slf.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <unordered_map>

#include "platform/Bytes.h"
#include "formats/FileIo.h"
#include "formats/SlfLayout.h"
#include "formats/SlfNames.h"
#include "platform/Files.h"
#include "platform/PlatformError.h"
#include "platform/Text.h"

namespace {

using slf::kEntryCountOffset;
using slf::kEntryLengthField;
using slf::kEntryOffsetField;
using slf::kEntryStateField;
using slf::kEntryTimeField;
using slf::kLibraryPathOffset;
using slf::kTextFieldSize;

// The index is read this many entries at a time (131,040 bytes, below the
// allocator's threshold for mapping fresh pages of its own).
constexpr std::size_t kIndexPieceEntries = 468;
// Name fields are stored in blocks of this many bytes (a field fits in one),
// or of 256 bytes for each entry still to be read when that is less.
constexpr std::size_t kNameBlockSize = 64 * 1024;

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

// The sizes of a 256-byte name field that a record keeps: the bytes before
// its first zero, and the bytes up to its last nonzero byte (the same when
// only zeros follow the name, as they mostly do).
struct TFieldSizes {
    std::size_t name;
    std::size_t kept;
};

// The end of the kept bytes searched from the back, for a field with bytes
// after its name.
std::size_t KeptFromBack(const std::uint8_t* field) {
    std::size_t kept = kTextFieldSize;
    while (kept > 0 && field[kept - 1] == 0) --kept;
    return kept;
}

#if defined(__SSE2__) && !defined(VELMORA_SLF_SCALAR)
// Sixteen bytes at a time: the first block with a zero byte gives the name's
// size, then one OR of every later block (and a mask of the rest of that
// block) shows whether anything but zeros follows.
TFieldSizes FieldSizes(const std::uint8_t* field) {
    auto block = [field](int k) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(field + 16 * k)); };
    const __m128i nil = _mm_setzero_si128();
    constexpr int kBlocks = static_cast<int>(kTextFieldSize / 16);
    for (int k = 0; k < kBlocks; ++k) {
        const unsigned zeros = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block(k), nil)));
        if (zeros == 0) continue;
        const std::size_t name = static_cast<std::size_t>(16 * k + std::countr_zero(zeros));
        // The nonzero bytes after the name in its own block, then the later
        // blocks. Names are mostly shorter than 64 bytes: blocks 4..15 are
        // ORed in four independent chains, the few before them one by one.
        unsigned after = ~zeros & 0xFFFFu & (0xFFFFu << (name % 16));
        __m128i later = nil;
        int j = k + 1;
        if (j <= 4) {
            __m128i a = block(4), b = block(5), c = block(6), d = block(7);
            for (int i = 8; i < kBlocks; i += 4) {
                a = _mm_or_si128(a, block(i));
                b = _mm_or_si128(b, block(i + 1));
                c = _mm_or_si128(c, block(i + 2));
                d = _mm_or_si128(d, block(i + 3));
            }
            later = _mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d));
            for (; j < 4; ++j) later = _mm_or_si128(later, block(j));
        } else {
            for (; j < kBlocks; ++j) later = _mm_or_si128(later, block(j));
        }
        after |= ~static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(later, nil))) & 0xFFFFu;
        return {name, after == 0 ? name : KeptFromBack(field)};
    }
    return {kTextFieldSize, kTextFieldSize};
}
#else
TFieldSizes FieldSizes(const std::uint8_t* field) {
    const void* zero = std::memchr(field, 0, kTextFieldSize);
    if (!zero) return {kTextFieldSize, kTextFieldSize};
    const std::size_t name = static_cast<std::size_t>(static_cast<const std::uint8_t*>(zero) - field);
    const bool onlyZeros = std::all_of(field + name, field + kTextFieldSize, [](std::uint8_t b) { return b == 0; });
    return {name, onlyZeros ? name : KeptFromBack(field)};
}
#endif

}  // namespace

std::array<std::uint8_t, kSlfEntrySize> TSlfRecord::Raw() const {
    std::array<std::uint8_t, kSlfEntrySize> raw{};
    if (fieldSize_ != 0) std::memcpy(raw.data(), field_, fieldSize_);
    std::memcpy(raw.data() + kTextFieldSize, tail_.data(), tail_.size());
    return raw;
}

std::string TSlfRecord::EntryName() const {
    return nameSize_ == 0 ? std::string() : std::string(reinterpret_cast<const char*>(field_), nameSize_);
}

std::uint32_t TSlfRecord::EntryOffset() const { return FieldU32(tail_, kEntryOffsetField - kTextFieldSize); }

std::uint32_t TSlfRecord::EntryLength() const { return FieldU32(tail_, kEntryLengthField - kTextFieldSize); }

std::uint8_t TSlfRecord::EntryState() const { return tail_[kEntryStateField - kTextFieldSize]; }

std::uint64_t TSlfRecord::EntryTime() const {
    const std::size_t at = kEntryTimeField - kTextFieldSize;
    return std::uint64_t(FieldU32(tail_, at)) | std::uint64_t(FieldU32(tail_, at + 4)) << 32;
}

TSlf::~TSlf() { ClearEntries(); }

TResult TSlf::CheckLayout() const {
    const std::int64_t count = EntryCount();
    if (fileSize_ < kSlfHeaderSize) {
        return {rc::kNotLibrary,
                "the file is shorter than a library's header of " + std::to_string(kSlfHeaderSize) + " bytes"};
    }
    // A count of 0 or less is an empty index, as Open reads it.
    if (count > 0 && static_cast<std::uint64_t>(count) > (fileSize_ - kSlfHeaderSize) / kSlfEntrySize) {
        return {rc::kNotLibrary,
                "its index of " + std::to_string(count) + " entries does not lie inside the file after the header"};
    }
    const std::uint64_t indexStart =
        fileSize_ - static_cast<std::uint64_t>(std::max<std::int64_t>(count, 0)) * kSlfEntrySize;
    for (int i = 0; i < Entries.Count(); ++i) {
        const std::uint64_t at = Entry(i)->EntryOffset(), length = Entry(i)->EntryLength();
        if (at < kSlfHeaderSize || at > indexStart || length > indexStart - at) {
            return {rc::kNotLibrary, "the data of entry " + std::to_string(i) + " (" + std::to_string(length) +
                                         " bytes at " + std::to_string(at) +
                                         ") does not lie between the header and the index (bytes " +
                                         std::to_string(kSlfHeaderSize) + " to " + std::to_string(indexStart) + ")"};
        }
    }
    return rc::kOk;
}

std::string TSlf::LibraryPath() const { return FieldText(LibraryHeader.data() + kLibraryPathOffset, kTextFieldSize); }

std::int32_t TSlf::EntryCount() const { return FieldS32(LibraryHeader, kEntryCountOffset); }

void TSlf::ClearEntries() {
    Entries.Clear();
    records_.clear();
    records_.shrink_to_fit();
    names_.clear();
    names_.shrink_to_fit();
}

rc TSlf::Open(std::string path, std::int32_t /*offset: a library is always read from its start*/) {
    ClearEntries();
    FileName = path;
    fileSize_ = 0;
    TInFile file;
    if (!file.Open(path)) return rc::kCannotOpenLibrary;
    fileSize_ = file.Size();

    // A file shorter than the header leaves the rest of the header zero.
    std::vector<std::uint8_t> header = file.ReadAt(0, kSlfHeaderSize);
    LibraryHeader.fill(0);
    std::copy(header.begin(), header.end(), LibraryHeader.begin());
    if (file.Failed()) {
        LibraryHeader.fill(0);
        return rc::kCannotOpenLibrary;
    }

    const std::int32_t count = EntryCount();
    const std::uint64_t size = file.Size();
    if (count <= 0) return rc::kOk;

    // The index, cut to the entries that fit after the header.
    const std::uint64_t claimed = static_cast<std::uint64_t>(count);
    const std::uint64_t afterHeader = size > kSlfHeaderSize ? (size - kSlfHeaderSize) / kSlfEntrySize : 0;
    const std::uint64_t wanted = claimed <= size / kSlfEntrySize ? claimed : std::min(claimed, afterHeader);
    const std::uint64_t indexStart = size - wanted * kSlfEntrySize;
    if (wanted == 0) return rc::kOk;

    records_.reserve(static_cast<std::size_t>(wanted));
    const std::size_t pieceEntries = static_cast<std::size_t>(std::min<std::uint64_t>(wanted, kIndexPieceEntries));
    const auto piece = std::make_unique_for_overwrite<std::uint8_t[]>(pieceEntries * kSlfEntrySize);
    std::uint8_t* block = nullptr;  // the free part of the last name block
    std::size_t blockLeft = 0;
    for (std::uint64_t done = 0; done < wanted;) {
        const std::uint64_t asked = std::min<std::uint64_t>(wanted - done, pieceEntries);
        const std::size_t read = file.ReadInto(indexStart + done * kSlfEntrySize, asked * kSlfEntrySize, piece.get());
        // A read that comes up short yields the whole entries it did deliver.
        const std::size_t got = read / kSlfEntrySize;
        for (std::size_t k = 0; k < got; ++k) {
            const std::uint8_t* raw = piece.get() + k * kSlfEntrySize;
            TSlfRecord& record = records_.emplace_back();
            const auto [name, kept] = FieldSizes(raw);
            if (kept != 0) {
                // A block keeps room for a whole field: the kept bytes are
                // copied in 16-byte pieces (fixed sizes copy fastest), and
                // only they are counted.
                if (blockLeft < kTextFieldSize) {
                    const std::uint64_t left = wanted - done - k;
                    blockLeft =
                        static_cast<std::size_t>(std::min<std::uint64_t>(kNameBlockSize, left * kTextFieldSize));
                    names_.push_back(std::make_unique_for_overwrite<std::uint8_t[]>(blockLeft));
                    block = names_.back().get();
                }
                for (std::size_t at = 0; at < kept; at += 16) std::memcpy(block + at, raw + at, 16);
                record.field_ = block;
                record.fieldSize_ = static_cast<std::uint16_t>(kept);
                record.nameSize_ = static_cast<std::uint16_t>(name);
                block += kept;
                blockLeft -= kept;
            }
            std::memcpy(record.tail_.data(), raw + kTextFieldSize, record.tail_.size());
        }
        done += got;
        if (got < asked) break;
    }
    // An index that could not be read whole is no listing of the library.
    if (file.Failed()) {
        ClearEntries();
        return rc::kCannotOpenLibrary;
    }
    file.Close();

    // Names are made when asked for.
    Entries.SetNamer([prefix = LibraryPath()](const TObject& object, std::string& out) {
        const auto& record = static_cast<const TSlfRecord&>(object);
        out += prefix;
        if (record.nameSize_ != 0) out.append(reinterpret_cast<const char*>(record.field_), record.nameSize_);
    });
    Entries.AddNamedEach(std::span<TSlfRecord>(records_));
    return rc::kOk;
}

rc TSlf::CopyEntry(TInFile& library, int index, int fd, std::uint64_t& copied) const {
    copied = 0;
    const TSlfRecord* record = Entry(index);
    const std::uint64_t start = record->EntryOffset();
    const std::uint64_t end = std::min<std::uint64_t>(start + record->EntryLength(), library.Size());
    for (std::uint64_t at = start; at < end;) {
        std::vector<std::uint8_t> chunk = library.ReadAt(at, std::min(kCopyChunk, end - at));
        // A failed read is not the end of the entry: nothing may be made of it.
        if (library.Failed()) return rc::kCannotOpenLibrary;
        if (chunk.empty()) break;
        if (!WriteAll(fd, std::span<const std::uint8_t>(chunk))) return rc::kCannotCreateOutput;
        at += chunk.size();
        copied += chunk.size();
    }
    return rc::kOk;
}

rc TSlf::Extract(const TNameList& names) {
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
                TDurability::kRemadePage);
        } catch (const EFileError&) {
            // Nothing is left for that name but what was there before.
            return rc::kCannotCreateOutput;
        }
    }
    return rc::kOk;
}

rc TSlf::Extract2(const TNameList& names) { return Extract(names); }

std::string TSlf::ListText() const {
    std::string out;
    // Most lines are as wide as the columns; longer names only grow it.
    out.reserve(static_cast<std::size_t>(Entries.Count() + 3) * (kListNameWidth + kListSizeWidth + 1));
    AppendPadded(out, "Name", kListNameWidth);
    out += "Size\n";
    out += kListRule + "\n";
    std::string raw;
    for (int i = 0; i < Entries.Count(); ++i) {
        // The name as the list makes it, without keeping it, fit for a
        // terminal; one that fills its column keeps a space after it.
        raw.clear();
        Entries.AppendText(i, raw);
        const std::string name = EscapeControls(raw);
        out += name;
        const std::size_t column = kListNameWidth;
        out.append(name.size() < column ? column - name.size() : 1, ' ');
        AppendPadded(out, std::to_string(Entry(i)->EntryLength()), kListSizeWidth);
        out += '\n';
    }
    out += kListRule + "\n";
    return out;
}

rc TSlf::List() { return PrintListing(ListText()); }

std::vector<int> TSlf::GameEntries() const {
    // The last current entry of each lookup name, found from the back.
    std::unordered_map<std::string, int> seen;
    std::vector<int> out;
    for (int i = Entries.Count() - 1; i >= 0; --i) {
        if (Entry(i)->EntryState() != kSlfCurrent) continue;
        if (seen.emplace(SlfLookupName(Entries[i]), i).second) out.push_back(i);
    }
    std::reverse(out.begin(), out.end());
    return out;
}

int TSlf::GameEntry(const std::string& name) const {
    // The listed name first, as the game looks it up: an entry whose name
    // without the path happens to equal another's listed name is not it.
    const std::string wanted = SlfLookupName(name);
    for (int i = Entries.Count() - 1; i >= 0; --i)
        if (Entry(i)->EntryState() == kSlfCurrent && SlfLookupName(Entries[i]) == wanted) return i;
    for (int i = Entries.Count() - 1; i >= 0; --i)
        if (Entry(i)->EntryState() == kSlfCurrent && SlfLookupName(Entry(i)->EntryName()) == wanted) return i;
    return -1;
}

// STI images: see StiLayout.h for the file layout.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "formats/Results.h"
#include "formats/StiLayout.h"
#include "platform/Bitmap.h"
#include "platform/NameList.h"

// How many bytes the pages' copies of their data may exceed the data area
// by, where page-table entries point into the same data; Open refuses a
// table beyond that.
inline constexpr std::uint64_t kStiMaxSharedPageData = std::uint64_t(256) << 20;
inline constexpr int kSheetWidth = 643;
inline constexpr int kMaxStiPages = 32767;
inline constexpr int kMaxStiPageSide = 32767;

class TInFile;
class TSharedFile;

// The palette: 256 entries of red, green, blue, as stored in the file.
// Reads like the array it holds. Every way of reaching it that can change it
// (assignment, fill, a non-const element, iterator or data pointer) counts
// as a change, so that what the decoders make of it is made again; a pointer
// taken that way is meant for writing at once, not for keeping.
class TStiPalette {
public:
    using TBytes = std::array<std::uint8_t, kStiPaletteSize>;
    using value_type = std::uint8_t;

    TStiPalette() = default;
    TStiPalette(const TStiPalette& other) = default;
    TStiPalette& operator=(const TStiPalette& other) { return *this = other.bytes_; }
    TStiPalette& operator=(const TBytes& bytes) {
        bytes_ = bytes;
        ++changes_;
        return *this;
    }

    const TBytes& Bytes() const { return bytes_; }
    operator const TBytes&() const { return bytes_; }
    const std::uint8_t& operator[](std::size_t i) const { return bytes_[i]; }
    const std::uint8_t* data() const { return bytes_.data(); }
    const std::uint8_t* begin() const { return bytes_.data(); }
    const std::uint8_t* end() const { return bytes_.data() + bytes_.size(); }
    static constexpr std::size_t size() { return kStiPaletteSize; }
    friend bool operator==(const TStiPalette& a, const TStiPalette& b) { return a.bytes_ == b.bytes_; }
    friend bool operator==(const TStiPalette& a, const TBytes& b) { return a.bytes_ == b; }

    std::uint8_t& operator[](std::size_t i) { return Changing()[i]; }
    std::uint8_t* data() { return Changing().data(); }
    std::uint8_t* begin() { return Changing().data(); }
    std::uint8_t* end() { return Changing().data() + kStiPaletteSize; }
    void fill(std::uint8_t v) { Changing().fill(v); }

    // Counts the changes: equal counts, no change in between.
    std::uint64_t Changes() const { return changes_; }

private:
    TBytes& Changing() {
        ++changes_;
        return bytes_;
    }
    TBytes bytes_{};
    std::uint64_t changes_ = 0;
};

// The bytes of a page. A page read by Open views its bytes in the image's
// one copy of the file (valid while the image stays open); a page made by
// the editor holds bytes of its own. Reads like a vector of bytes; changing
// it, copying it or making it from a vector gives it bytes of its own.
class TPageBytes {
public:
    using value_type = std::uint8_t;
    using const_iterator = const std::uint8_t*;
    using iterator = const std::uint8_t*;

    TPageBytes() = default;
    TPageBytes(std::vector<std::uint8_t> bytes) : own_(std::move(bytes)) { PointAtOwn(); }
    TPageBytes(std::initializer_list<std::uint8_t> bytes) : own_(bytes) { PointAtOwn(); }
    TPageBytes(const TPageBytes& other) : own_(other.begin(), other.end()) { PointAtOwn(); }
    TPageBytes(TPageBytes&& other) noexcept { *this = std::move(other); }
    TPageBytes& operator=(const TPageBytes& other) {
        if (this != &other) *this = std::vector<std::uint8_t>(other.begin(), other.end());
        return *this;
    }
    TPageBytes& operator=(TPageBytes&& other) noexcept {
        if (this == &other) return *this;
        const bool owned = other.data_ == other.own_.data() && !other.own_.empty();
        own_ = std::move(other.own_);
        data_ = owned ? own_.data() : other.data_;
        size_ = other.size_;
        other.data_ = nullptr;
        other.size_ = 0;
        return *this;
    }
    TPageBytes& operator=(std::vector<std::uint8_t> bytes) {
        own_ = std::move(bytes);
        PointAtOwn();
        return *this;
    }
    TPageBytes& operator=(std::initializer_list<std::uint8_t> bytes) {
        return *this = std::vector<std::uint8_t>(bytes);
    }
    // A view of bytes that someone else keeps.
    static TPageBytes View(std::span<const std::uint8_t> bytes) {
        TPageBytes v;
        v.data_ = bytes.data();
        v.size_ = bytes.size();
        return v;
    }

    const std::uint8_t* data() const { return data_; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const std::uint8_t* begin() const { return data_; }
    const std::uint8_t* end() const { return data_ + size_; }
    std::uint8_t operator[](std::size_t i) const { return data_[i]; }
    operator std::vector<std::uint8_t>() const { return {begin(), end()}; }

    template <class It>
    void assign(It first, It last) {
        *this = std::vector<std::uint8_t>(first, last);
    }
    void resize(std::size_t n) {
        std::vector<std::uint8_t> bytes(begin(), end());
        bytes.resize(n);
        *this = std::move(bytes);
    }

    friend bool operator==(const TPageBytes& a, const TPageBytes& b) {
        return a.size_ == b.size_ && std::equal(a.begin(), a.end(), b.begin());
    }
    friend bool operator==(const TPageBytes& a, const std::vector<std::uint8_t>& b) {
        return a.size_ == b.size() && std::equal(a.begin(), a.end(), b.begin());
    }

private:
    void PointAtOwn() {
        data_ = own_.data();
        size_ = own_.size();
    }
    const std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    std::vector<std::uint8_t> own_;
};

// One page's record in the block of per-page records that the game's
// animation and tile images carry after the page data (StiLayout.h has the
// layout). The fields are the ones the game reads; Bytes holds the 16 bytes
// as stored, the unused ones included. ToBytes gives Bytes with the fields
// written over it.
//
// An animation: NumberOfFrames is non-zero on the first page of each
// direction and says how many pages that direction has; the pages of a
// direction follow one another. Example, the directions of an image:
//   const std::vector<TStiPageRecord> records = sti.PageRecords();
//   for (std::size_t i = 0; i < records.size(); ++i)
//       if (records[i].NumberOfFrames != 0) { /* direction: pages i .. i + NumberOfFrames - 1 */ }
struct TStiPageRecord {
    std::uint8_t WallOrientation = 0;
    std::uint8_t NumberOfTiles = 0;
    std::uint16_t TileLocationIndex = 0;
    std::uint8_t CurrentFrame = 0;
    std::uint8_t NumberOfFrames = 0;
    std::uint8_t Flags = 0;
    std::array<std::uint8_t, sti::kRecordSize> Bytes{};

    static TStiPageRecord FromBytes(const std::array<std::uint8_t, sti::kRecordSize>& bytes);
    std::array<std::uint8_t, sti::kRecordSize> ToBytes() const;
    friend bool operator==(const TStiPageRecord& a, const TStiPageRecord& b) { return a.ToBytes() == b.ToBytes(); }
};

// Whether an image carries the block of per-page records.
enum class TStiRecords {
    kNone,      // the header claims no block (RecordsSize 0), or a 16-bit picture
    kKept,      // 16 bytes a page, all in the file: each page holds its record
    kMismatch,  // another size, or a block the file cuts short: shown as any
                // image, but every edit is refused (rc::kRecordsMismatch)
};

// One page of an image, held by value in the image: where its data lie in
// the file and its size and offsets as the page table gives them (the width
// and height unsigned, as the game reads them), its data and its record.
struct TStiRecord {
    TStiRecord() = default;
    TStiRecord(std::uint32_t dataOffset, std::uint32_t dataLength, std::int16_t offsetX, std::int16_t offsetY,
               std::uint16_t height, std::uint16_t width)
        : DataOffset(dataOffset),
          DataLength(dataLength),
          OffsetX(offsetX),
          OffsetY(offsetY),
          Height(height),
          Width(width) {}

    std::uint32_t DataOffset = 0;
    std::uint32_t DataLength = 0;
    std::int16_t OffsetX = 0;
    std::int16_t OffsetY = 0;
    // Unsigned, as the game reads them (65535 is a width, not -1).
    std::uint16_t Height = 0;
    std::uint16_t Width = 0;
    // The bytes of the entry's DataLength that the file does not hold (Open
    // cuts DataLength to what it holds): a page whose data lie outside the
    // file.
    std::uint32_t MissingLength = 0;
    // The encoded data (for the 16-bit picture, its pixel words). Holds at
    // least DataLength bytes; only the first DataLength are page data.
    TPageBytes Data;
    // The page's record of the per-page block, as stored (zeros for a new
    // page, or when the image has no block).
    std::array<std::uint8_t, sti::kRecordSize> RecordBytes{};
};

// An STI image as read: its header, palette and pages. The pages are held by
// value, in page-table order, with their names in Pages (the same order);
// only TStiEditor changes them. Drawing is TStiDecoder's, editing and
// writing TStiEditor's, export and listing TStiExporter's.
class TSti {
public:
    TSti();
    ~TSti();
    TSti(const TSti&) = delete;
    TSti& operator=(const TSti&) = delete;

    // Reads the STI data at `offset` in the file. rc::kOk; rc::kCannotOpenSti
    // when the file cannot be opened (the detail: the read error, when a read
    // failed or came up short); rc::kNotSti when the data do not begin with
    // a whole header that says "STCI", or (the detail saying which claim and
    // limit) when a page or the 16-bit picture claims more pixels than its
    // data can describe; rc::kFileNotFound when LoadPages cannot find the
    // file. Raises EOutOfResources when the page table asks for far more
    // memory than the file holds.
    TResult Open(std::string path, std::int32_t offset);
    // Open that loads no more than the first `pageLimit` pages (and reads
    // only their entries and data): a thumbnail needs page 0 alone. With
    // `recover` false, a write in place that was killed halfway is not
    // undone first (a reader that only looks, as a thumbnail does, leaves
    // that to the next opening of the file for itself), and a file that is
    // removed once opened is read all the same.
    TResult Open(std::string path, std::int32_t offset, int pageLimit, bool recover = true);
    // The same from `file`, open already (`path` names it): an image inside
    // a library that many threads read.
    TResult Open(const TSharedFile& file, std::string path, std::int32_t offset, int pageLimit);
    void ClearPages();
    // Part of Open: rc::kOk; rc::kFileNotFound when the file is not found;
    // rc::kCannotOpenSti, with the pages cleared, when a read fails.
    TResult LoadPages();

    // --- the pages
    // Page `index`; an index outside the pages raises EPlatformError as
    // the name list does ("List index out of bounds (%d)").
    const TStiRecord* Page(int index) const {
        // Outside the pages: the list's own bounds check raises.
        if (static_cast<std::size_t>(index) >= pages_.size()) (void)names_.Objects(index);
        return &pages_[static_cast<std::size_t>(index)];
    }
    // The pages' names, in page order.
    const TNameList& Pages() const { return names_; }

    // --- the per-page records (the block after the page data)
    // What Open found: see TStiRecords.
    TStiRecords Records() const { return records_; }
    // rc::kOk, or for TStiRecords::kMismatch rc::kRecordsMismatch with what
    // does not match.
    TResult RecordsCheck() const;
    bool HasPageRecords() const { return records_ == TStiRecords::kKept; }
    // The record of page `index`: zeros for an index outside the pages.
    TStiPageRecord PageRecord(int index) const;
    // Every page's record, in page order; empty unless HasPageRecords().
    std::vector<TStiPageRecord> PageRecords() const;

    // --- limits (StiLimits.cpp, formats/Limits.h)
    // The pixels the BMP files of the named pages would hold (names of no
    // page count nothing), and the most pixels the sheet can take.
    std::uint64_t ClaimedPixels(const TNameList& names) const;
    std::uint64_t SheetPixelsAtMost() const;

    // --- header fields
    std::uint32_t DataSizeMirror() const;
    std::uint32_t DataSize() const;
    std::uint8_t FormatFlags() const { return Header[sti::kFormatFlags]; }
    std::int16_t PictureHeight() const;
    std::int16_t PictureWidth() const;
    std::int16_t PageCount() const;
    bool IsTrueColor() const { return FormatFlags() == kStiTrueColorFlag; }

    std::int32_t BaseOffset = 0;
    TStiPalette Palette;
    // The entries of Palette that pages use (256 once read); palette
    // building adds colours after them.
    std::int32_t PaletteUsed = 0;
    std::string FileName;
    std::array<std::uint8_t, kStiHeaderSize> Header{};
    std::uint32_t TransparentColor = 0;
    // The editor's colour matching: nearest (not 0) or exact.
    std::uint8_t NearestMatch = 0;

private:
    friend class TStiEditor;
    // Part of Open, right after LoadPages: rc::kNotSti, with the pages cleared
    // and the detail saying which claim and limit, when a page (or the 16-bit
    // picture) claims more pixels than its data can describe and more than
    // the floor; else rc::kOk.
    TResult CheckClaims();
    // Part of LoadPages: reads the block of per-page records into the pages
    // (records_, recordsProblem_). `file` is open; `whole` as for LoadPages.
    void LoadRecords(TInFile& file, std::uint64_t start, std::span<const std::uint8_t> whole);
    // The first page that the last LoadPages found claiming more pixels than
    // its data can describe and more than the floor, or -1.
    int overclaim_ = -1;
    // LoadPages over the file that Open has opened, loading no more than
    // the first `pageLimit` pages. `whole`, when not empty, is the whole
    // file already read.
    // `opened`: the file is open already by a name that was found (a shared
    // opening), so the search for the name is skipped.
    TResult LoadPages(TInFile& file, int pageLimit, std::span<const std::uint8_t> whole = {}, bool opened = false);
    // Part of Open when a read of `file` failed: clears what was loaded and
    // returns rc::kCannotOpenSti with the read error.
    TResult ReadFailed(const TInFile& file);
    // What an opening starts with: no pages, the file's name.
    void Forget(std::string path, std::int32_t offset);
    // `opened`: see LoadPages.
    TResult OpenFrom(TInFile& file, std::string path, std::int32_t offset, int pageLimit, bool opened);
    // What Open read: the one copy of the file (or of the pages' data, for
    // an image inside a library or read in part) that the pages view.
    // LoadPages run again without ClearPages adds a block of each.
    std::vector<std::unique_ptr<std::uint8_t[]>> bytes_;
    // The pages and their names, index for index.
    std::vector<TStiRecord> pages_;
    TNameList names_;
    TStiRecords records_ = TStiRecords::kNone;
    std::string recordsProblem_;  // what does not match, for kMismatch
};

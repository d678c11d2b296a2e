// STI images: see StiLayout.h for the file layout.
#pragma once

#include <algorithm>
#include <array>
#include <functional>
#include <initializer_list>
#include <memory>
#include <span>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "formats/Ja.h"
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

// Where each entry of `from` goes on `to`: entry 0 (see-through) to 0; any
// other to the first entry of `to` (from 1 on) of exactly its colour, else
// to the nearest (least squared distance in red, green, blue; the first of
// equals). No entry but 0 goes to the see-through entry 0.
std::array<std::uint8_t, 256> RemapTable(const std::array<std::uint8_t, kStiPaletteSize>& from,
                                         const std::array<std::uint8_t, kStiPaletteSize>& to);
struct TPngImage;
struct TPcxImage;

// How Add turns pictures into pages (the command line's options).
struct TAddOptions {
    bool byName = false;      // replace the page named as the file (a PNG's name with .bmp)
    bool nearest = false;     // nearest colour matching instead of exact
    bool haveOffset = false;  // offsetX, offsetY given: they win over a PNG's grAb
    std::int16_t offsetX = 0;
    std::int16_t offsetY = 0;
    int red = -1, green = -1, blue = -1;  // the transparent colour, -1 for none
    // The palette stays as it is, also for the first page of an empty image
    // (a new image whose palette was given).
    bool keepPalette = false;
    // A picture's page record (a PNG's pgRc chunk) gives an image without
    // the block of per-page records one (create); otherwise only an image
    // that has the block takes it.
    bool makeRecords = false;
};

// A picture whose pixels found no colour of the palette under exact
// matching (they became entry 0, see-through): the picture's path and how
// many pixels.
struct TUnmatchedPixels {
    std::string picture;
    std::uint64_t pixels = 0;
};

// Where a page stands on the sheet: the rectangle drawn (a page wider than a
// band is cut at the sheet's edge, so w may be less than the page's width).
struct TSheetFrame {
    int x = 0, y = 0, w = 0, h = 0;
};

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

class TStiRecord final : public TObject {
public:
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

class TSti : public TJa {
public:
    TSti();
    ~TSti() override;

    // --- reading and decoding
    // Reads the STI data at `offset` in the file. rc::kOk; rc::kCannotOpenSti
    // when the file cannot be opened; rc::kNotSti when the data do not begin
    // with a whole header that says "STCI"; rc::kFileNotFound when LoadPages
    // cannot find the file. Raises EOutOfResources when the page table asks
    // for far more memory than the file holds.
    rc Open(std::string path, std::int32_t offset) override;
    // Open that loads no more than the first `pageLimit` pages (and reads
    // only their entries and data): a thumbnail needs page 0 alone. With
    // `recover` false, a write in place that was killed halfway is not
    // undone first (a reader that only looks, as a thumbnail does, leaves
    // that to the next opening of the file for itself), and a file that is
    // removed once opened is read all the same.
    rc Open(std::string path, std::int32_t offset, int pageLimit, bool recover = true);
    // The same from `file`, open already (`path` names it): an image inside
    // a library that many threads read.
    rc Open(const TSharedFile& file, std::string path, std::int32_t offset, int pageLimit);
    void ClearPages();
    // Part of Open: rc::kOk; rc::kFileNotFound when the file is not found;
    // rc::kCannotOpenSti, with the pages cleared, when a read fails.
    rc LoadPages();
    // Decode into `bitmap`, sized to the page (the picture, the sheet) first
    // when drawing at (0, 0). rc::kOk; rc::kBadPageIndex for an index outside
    // the pages (RenderTrueColor: no picture loaded); RenderPageByName
    // rc::kNoSuchPage. Raise EOutOfResources when the bitmap cannot hold the
    // size.
    rc RenderPage(int index, TBitmap& bitmap, int x, int y);
    rc RenderTrueColor(TBitmap& bitmap);
    // The 16-bit picture with every word kept exactly: RGB565, each channel
    // widened by repeating its top bits, as extract --png writes it (the
    // window keeps RenderTrueColor's colours). rc::kOk; rc::kBadPageIndex
    // when no picture is loaded; rc::kEmptyPage for a picture of no pixels.
    rc RenderTrueColorExact(TBitmap& bitmap);
    rc RenderPageByName(const std::string& name, TBitmap& bitmap, int x, int y);
    rc RenderSheet(TBitmap& bitmap);

    // --- the per-page records (the block after the page data)
    // What Open found: see TStiRecords. RecordsProblem says, for kMismatch,
    // what does not match ("" otherwise).
    TStiRecords Records = TStiRecords::kNone;
    std::string RecordsProblem;
    bool HasPageRecords() const { return Records == TStiRecords::kKept; }
    // The record of page `index`: zeros for an index outside the pages.
    TStiPageRecord PageRecord(int index) const;
    // Every page's record, in page order; empty unless HasPageRecords().
    std::vector<TStiPageRecord> PageRecords() const;
    // Sets the record of page `index` (ignored outside the pages); an image
    // without the block gets one (zeros for the other pages).
    void SetPageRecord(int index, const TStiPageRecord& record);

    // --- limits (StiLimits.cpp, formats/Limits.h)
    // The pixels the BMP files of the named pages would hold (names of no
    // page count nothing), and the most pixels the sheet can take.
    std::uint64_t ClaimedPixels(const TNameList& names) const;
    std::uint64_t SheetPixelsAtMost() const;
    // Why the last Open refused the image's claims, or could not read the
    // file (rc::kCannotOpenSti: a read failed or came up short), or "".
    std::string Refusal;

    // --- export and listing
    // Writes each named page to the BMP file of its name, in the current
    // folder. The result of the last name: rc::kOk, or rc::kNoSuchPage.
    // Raises EFileError when a BMP file cannot be created or written.
    rc Extract(const TNameList& names) override;
    rc ExtractPageBmp(int index, const std::string& file, TBitmap& bitmap);
    rc List() override;
    std::string ListText() const;  // what List prints

    // --- palette building and encoding
    std::uint8_t MatchColor(const std::uint8_t* bgr);
    std::uint8_t FindExactColor(const std::uint8_t* bgr);
    std::uint8_t FindNearestColor(const std::uint8_t* bgr);
    // rc::kOk; rc::kPaletteFull when all 256 entries are in use.
    rc AddPaletteColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue);
    void BuildPalette(const TBitmap& bitmap, int red, int green, int blue);
    std::vector<std::uint8_t> EncodePage(const TBitmap& bitmap, std::uint32_t& length);
    // MatchColor of every pixel, row by row, into `indices` (width x height
    // bytes), through lookup tables built for this one call.
    void MatchPixels(const TBitmap& bitmap, std::vector<std::uint8_t>& indices) const;

    // --- editing and writing
    void UpdateOffsets();
    // rc::kOk; rc::kTrueColor for a 16-bit picture; rc::kNoSuchPage.
    rc DeletePage(const std::string& name);
    // Adds the picture as a new page, or replaces the page of that name.
    // rc::kOk; rc::kTrueColor for a 16-bit picture; rc::kTooManyPages;
    // rc::kPictureTooLarge for a side over 32767.
    rc AddPage(const TBitmap& bitmap, const std::string& name, std::uint8_t nearest, std::int16_t offsetX,
               std::int16_t offsetY, int red, int green, int blue);
    // Writes the image over `target` (FileName when empty). rc::kOk;
    // rc::kInsideLibrary; rc::kTrueColor; rc::kTargetMissing when no file
    // exists there; rc::kCannotWrite when it cannot be written (the old file
    // then stays as it was); rc::kRecordsMismatch when the block of per-page
    // records does not match the pages (nothing is written). The block, when
    // the image has one, is written after the page data, 16 bytes a page.
    rc Save(std::string target);
    // DeletePage of every name, then Save; the first result that is not
    // rc::kOk ends it. Deleting every page is refused with rc::kNoPagesLeft
    // (nothing is written).
    rc Delete(const TNameList& names) override;
    // AddPage of every BMP file, then Save (options as velmora-cli add
    // passes them). rc::kBadNumber for an option that is not an integer;
    // rc::kNot24Bit for a picture that is not 24-bit; else AddPage's or
    // Save's result. Raises EPlatformError when a BMP cannot be read
    // (LoadBmpFile); nothing is written then.
    rc Add(const TNameList& files, std::int32_t argc, const char* const* argv) override;
    // Add's loop over the pictures with its options read: BMP and TGA files
    // as before, PNG files through AddPngPage, PCX files (by the name's
    // extension) through AddPcxPage; then Save. A picture that cannot be
    // read raises EPlatformError (EPcxError for a PCX).
    rc AddPictures(const TNameList& files, const TAddOptions& options);
    // The same without the Save: the pages are added in memory only.
    rc AddPictureFiles(const TNameList& files, const TAddOptions& options);
    // The pictures of the last AddPictureFiles (or AddPictures) that had
    // pixels of colours the palette does not hold, under exact matching.
    std::vector<TUnmatchedPixels> Unmatched;
    // The bytes of the file as Save writes them, to any target (no check
    // that a file exists there); written atomically. rc::kCannotWrite;
    // rc::kRecordsMismatch as for Save.
    rc Write(const std::string& target);
    // The page encoder for palette indices (width x height, rows top first).
    std::vector<std::uint8_t> EncodeIndices(std::span<const std::uint8_t> indices, int width, int height,
                                            std::uint32_t& length);

    // --- PNG pictures (StiPng.cpp)
    // The palette index of every pixel of page `index`, rows top first
    // (width x height; 0 where the page's data holds nothing). What
    // RenderPage draws is the palette's colour of each. rc::kBadPageIndex,
    // rc::kTrueColor.
    rc PageIndices(int index, std::vector<std::uint8_t>& indices) const;
    // Extract to PNG files named as the pages with ".png": indexed pages as
    // 8-bit palette PNGs with the whole palette, entry 0 see-through and
    // grAb = OffsetX, OffsetY; the 16-bit picture as an RGB PNG. Returns as
    // Extract does; a page of no pixels gives rc::kEmptyPage (no file).
    // Raises EPlatformError when a file cannot be written.
    rc ExtractPng(const TNameList& names);
    // The export of Extract and ExtractPng: each page named in `names`, in
    // order, to the file of its name (with `extension` unless empty). Few
    // pages go one at a time through `single`; many are encoded here by
    // `encode` while a second thread writes them through `save`.
    using TPageEncoder = std::function<rc(int index, std::vector<std::uint8_t>& bytes)>;
    using TPageSaver = std::function<void(const std::string& file, std::span<const std::uint8_t> bytes)>;
    using TPageExport = std::function<rc(int index, const std::string& file)>;
    rc ExportPages(const TNameList& names, const std::string& extension, const TPageEncoder& encode,
                   const TPageSaver& save, const TPageExport& single);
    // One page of Extract and of ExtractPng, written to `file`: the BMP
    // (drawn in `bitmap`), or the PNG (rc::kEmptyPage for a page of no
    // pixels). Neither changes the image, so that several threads may write
    // pages of one image at once once a page has been drawn (which makes
    // the colours the decoder keeps). Raise as Extract and ExtractPng.
    rc ExtractPagePng(int index, const std::string& file);
    // The PNG file's bytes of page `index` as ExtractPagePng writes them.
    rc EncodePagePng(int index, std::vector<std::uint8_t>& bytes) const;
    // Adds a page of palette indices, or replaces the page `name` (when not
    // empty and found). A replaced page whose indices, size and offsets are
    // unchanged keeps its stored bytes. A replaced page keeps its record of
    // the per-page block, a new one gets zeros, unless `record` is given
    // (SetPageRecord). Refusals as AddPage.
    rc AddIndexedPage(std::span<const std::uint8_t> indices, int width, int height, const std::string& name,
                      std::int16_t offsetX, std::int16_t offsetY, const TStiPageRecord* record = nullptr);
    // Adds a PNG picture: a palette PNG whose entries equal the first
    // entries of Palette (and whose indices stay inside them) index for
    // index; any other through the colour matching, see-through pixels
    // (alpha 0) becoming entry 0. grAb gives the offsets unless
    // options.haveOffset; without either, a replaced page keeps its offsets.
    // The PNG's page record (pgRc) becomes the page's record when the image
    // has the block of per-page records (or options.makeRecords); without
    // one a replaced page keeps its own.
    rc AddPngPage(const TPngImage& png, const std::string& name, const TAddOptions& options);
    // Adds a PCX picture: an indexed one whose colours equal the first
    // entries of Palette (an image of pages, or options.keepPalette) index
    // for index; any other, and a true-colour one, through the colour
    // matching as a 24-bit BMP. Offsets as options give them.
    rc AddPcxPage(const TPcxImage& pcx, const std::string& name, const TAddOptions& options);
    // The page rectangles of RenderSheet, one per page. With a wider
    // `sheetWidth` the bands are that wide (WholePagesSheetWidth: no page is
    // cut).
    std::vector<TSheetFrame> SheetFrames(int sheetWidth = kSheetWidth) const;
    // RenderSheet's picture as palette indices (the 16-bit picture: refused
    // with rc::kTrueColor), `sheetWidth` wide (at least kSheetWidth).
    rc RenderSheetIndices(std::vector<std::uint8_t>& indices, int& width, int& height, int sheetWidth = kSheetWidth);
    // A sheet width at which every page is whole: kSheetWidth while the
    // widest page is whole there (up to kSheetWidth - 2), else the widest
    // page + 3 (a line either side and the sheet's last column).
    int WholePagesSheetWidth() const;

    // --- moving onto another palette (StiRemap.cpp)
    // Every page's indices moved onto `palette` through RemapTable; the image
    // then carries `palette`. A page whose indices do not change keeps its
    // stored bytes, every page its offsets and record. rc::kOk;
    // rc::kTrueColor for a 16-bit picture.
    rc RemapOnto(const TStiPalette::TBytes& palette);

    // --- header fields
    std::uint32_t DataSizeMirror() const;
    std::uint32_t DataSize() const;
    std::uint8_t FormatFlags() const { return Header[sti::kFormatFlags]; }
    std::int16_t PictureHeight() const;
    std::int16_t PictureWidth() const;
    std::int16_t PageCount() const;
    bool IsTrueColor() const { return FormatFlags() == kStiTrueColorFlag; }
    TStiRecord* Page(int index) const { return static_cast<TStiRecord*>(Pages.Objects(index)); }

    std::int32_t BaseOffset = 0;
    TStiPalette Palette;
    std::int32_t PaletteUsed = 0;
    std::string FileName;
    std::array<std::uint8_t, kStiHeaderSize> Header{};
    TNameList Pages;
    std::uint32_t TransparentColor = 0;
    std::uint8_t NearestMatch = 0;

private:
    // Part of Open, right after LoadPages: rc::kNotSti, with the pages cleared
    // and Refusal saying which claim and limit, when a page (or the 16-bit
    // picture) claims more pixels than its data can describe and more than
    // the floor; else rc::kOk.
    rc CheckClaims();
    // Part of LoadPages: reads the block of per-page records into the pages
    // (Records, RecordsProblem). `file` is open; `whole` as for LoadPages.
    void LoadRecords(TInFile& file, std::uint64_t start, std::span<const std::uint8_t> whole);
    // The pixels (alpha not 0, when `alpha` is given) whose colour no
    // palette entry has, and the count the last AddPage or AddPngPage found.
    std::uint64_t CountUnmatched(const TBitmap& bitmap, const std::vector<std::uint8_t>* alpha) const;
    std::uint64_t lastUnmatched_ = 0;
    // The first page that the last LoadPages found claiming more pixels than
    // its data can describe and more than the floor, or -1.
    int overclaim_ = -1;
    // LoadPages over the file that Open has opened, loading no more than
    // the first `pageLimit` pages. `whole`, when not empty, is the whole
    // file already read.
    // `opened`: the file is open already by a name that was found (a shared
    // opening), so the search for the name is skipped.
    rc LoadPages(TInFile& file, int pageLimit, std::span<const std::uint8_t> whole = {}, bool opened = false);
    // Part of Open when a read of `file` failed: clears what was loaded, sets
    // Refusal to the read error and returns rc::kCannotOpenSti.
    rc ReadFailed(const TInFile& file);
    // What an opening starts with: no pages, no refusal, the file's name.
    void Forget(std::string path, std::int32_t offset);
    // `opened`: see LoadPages.
    rc OpenFrom(TInFile& file, std::string path, std::int32_t offset, int pageLimit, bool opened);
    // Frees a page record (one that Open made lives in records_).
    void FreeRecord(TObject* record);
    // What Open read: the one copy of the file (or of the pages' data, for
    // an image inside a library or read in part) that the pages view, and
    // the pages' records, in page-table order.
    // LoadPages run again without ClearPages adds a block of each.
    std::vector<std::unique_ptr<std::uint8_t[]>> bytes_;
    std::vector<std::vector<TStiRecord>> records_;
    // Puts a new page in place of page `replace`, or after the last page when
    // `replace` is negative (with an empty name).
    void StorePage(std::unique_ptr<TStiRecord> record, int replace);
    // The clipped transparent-run decoder: draws the page with its top-left
    // corner at (x, y), writing only inside the page's rectangle, the bitmap
    // and the columns left of clipRight.
    void DecodePage(const TStiRecord& page, TBitmap& bitmap, int x, int y, int clipRight) const;

    // The palette as the decoders store it (4 bytes an entry, blue, green,
    // red first), made again whenever Palette has changed.
    const std::uint32_t* StoredColours() const;
    mutable std::array<std::uint32_t, 256> colours_{};
    mutable std::uint64_t coloursOf_ = 0;  // Palette.Changes() when colours_ were made
    mutable bool coloursValid_ = false;

    // The sheet: bands of pages [first, last) whose rows top .. top + height
    // - 1 hold the pages and row top + height the line below them; row 0 is
    // the line above the first band.
    struct TSheetBand {
        int first;
        int last;
        int top;
        int height;
    };
    std::vector<TSheetBand> SheetBands(int& sheetHeight) const;
    // The width RenderSheet and the bands draw: kSheetWidth but while
    // RenderSheetIndices draws a wider sheet.
    int sheetWidth_ = kSheetWidth;
    void PaintSheetBand(const TSheetBand& band, TBitmap& bitmap, int origin) const;
    // Every band into the whole sheet, on several threads when it is large.
    void PaintSheetBands(const std::vector<TSheetBand>& bands, TBitmap& bitmap) const;
    friend class TSheetRows;
};

// The sheet of all pages of an indexed image (what RenderSheet draws), one
// row at a time, for writing it without holding all of it: only the band of
// the row asked for is drawn and kept. Rows are fastest asked for band by
// band, as a BMP file is written from the bottom up. Raises as RenderSheet
// does when the whole sheet would be larger than a bitmap can hold. The
// image must stay open and unchanged meanwhile.
class TSheetRows {
public:
    explicit TSheetRows(const TSti& sti);
    int Width() const;
    int Height() const { return height_; }
    // Row y (0 the top) of the sheet, Width() pixels of blue, green, red;
    // valid until the next call.
    const std::uint8_t* Row(int y);

private:
    const TSti& sti_;
    std::vector<TSti::TSheetBand> bands_;
    int height_ = 0;
    int current_ = -1;  // the band held in band_
    TBitmap band_;
    TBitmap line_;  // row 0
};

// A 16-bit STI image of the picture, as the game's loading screens are
// (StiTrueColor.cpp): flags 4, the picture's height and width, the RGB565
// words of each pixel's top bits (red 11-15, green 5-10, blue 0-4), the
// masks F800, 07E0, 001F and 0 at bytes 24-39, depths 5, 6, 5, 0 at 40-43
// and colour depth 16 at byte 44; no records. rc::kOk; rc::kPictureTooLarge
// for a side over 32767; rc::kEmptyPage for a picture of no pixels.
rc TrueColorStiBytes(const TBitmap& picture, std::vector<std::uint8_t>& bytes);

// STI images changed and written: palette building and colour matching,
// the page encoder, adding, replacing and deleting pages (StiEdit.cpp, PNG
// pictures in StiPng.cpp), the per-page records (StiRecords.cpp), moving
// onto another palette (StiRemap.cpp) and writing the file back. An editor
// changes the image it is made for; the image's palette-building count
// (PaletteUsed) and matching setting (NearestMatch) stay with the image, so
// that editors made one after another go on where the last one stopped.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "formats/Results.h"
#include "formats/Sti.h"
#include "platform/Bitmap.h"
#include "platform/NameList.h"

struct TPngImage;
struct TPcxImage;

// Where each entry of `from` goes on `to`: entry 0 (see-through) to 0; any
// other to the first entry of `to` (from 1 on) of exactly its colour, else
// to the nearest (least squared distance in red, green, blue; the first of
// equals). No entry but 0 goes to the see-through entry 0.
std::array<std::uint8_t, 256> RemapTable(const std::array<std::uint8_t, kStiPaletteSize>& from,
                                         const std::array<std::uint8_t, kStiPaletteSize>& to);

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

class TStiEditor {
public:
    explicit TStiEditor(TSti& sti) : sti_(sti) {}

    // --- palette building and colour matching
    std::uint8_t MatchColor(const std::uint8_t* bgr);
    std::uint8_t FindExactColor(const std::uint8_t* bgr);
    std::uint8_t FindNearestColor(const std::uint8_t* bgr);
    // rc::kOk; rc::kPaletteFull when all 256 entries are in use.
    rc AddPaletteColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue);
    void BuildPalette(const TBitmap& bitmap, int red, int green, int blue);
    // MatchColor of every pixel, row by row, into `indices` (width x height
    // bytes), through lookup tables built for this one call.
    void MatchPixels(const TBitmap& bitmap, std::vector<std::uint8_t>& indices) const;

    // --- the page encoder
    std::vector<std::uint8_t> EncodePage(const TBitmap& bitmap, std::uint32_t& length);
    // The page encoder for palette indices (width x height, rows top first).
    std::vector<std::uint8_t> EncodeIndices(std::span<const std::uint8_t> indices, int width, int height,
                                            std::uint32_t& length);

    // --- pages
    // Appends `page` as it is, named `name` (an image put together page by
    // page, as Open would leave it).
    void AppendPage(std::string name, TStiRecord page);
    // Page `index` to change in place (its data, size and offsets).
    TStiRecord& Page(int index);
    // rc::kOk; rc::kTrueColor for a 16-bit picture; rc::kNoSuchPage.
    rc DeletePage(const std::string& name);
    // Adds the picture as a new page, or replaces the page of that name.
    // rc::kOk; rc::kTrueColor for a 16-bit picture; rc::kTooManyPages;
    // rc::kPictureTooLarge for a side over 32767.
    rc AddPage(const TBitmap& bitmap, const std::string& name, std::uint8_t nearest, std::int16_t offsetX,
               std::int16_t offsetY, int red, int green, int blue);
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
    // Sets the record of page `index` (ignored outside the pages); an image
    // without the block gets one (zeros for the other pages).
    void SetPageRecord(int index, const TStiPageRecord& record);
    // Every page's indices moved onto `palette` through RemapTable; the image
    // then carries `palette`. A page whose indices do not change keeps its
    // stored bytes, every page its offsets and record. rc::kOk;
    // rc::kTrueColor for a 16-bit picture.
    rc RemapOnto(const TStiPalette::TBytes& palette);

    // --- the files
    // AddPage of every BMP file, then Save (options as velmora-cli add
    // passes them). rc::kBadNumber for an option that is not an integer;
    // rc::kNot24Bit for a picture that is not 24-bit; the code of its
    // cause (ResultOfPlatformError) with the platform's message, when a picture cannot be read (nothing is
    // written then); else AddPage's or Save's result.
    TResult Add(const TNameList& files, std::int32_t argc, const char* const* argv);
    // Add's loop over the pictures with its options read: BMP and TGA files
    // as before, PNG files through AddPngPage, PCX files (by the name's
    // extension) through AddPcxPage; then Save. A picture that cannot be
    // read gives the code of its cause with the platform's message (the PCX
    // codec's for a PCX).
    TResult AddPictures(const TNameList& files, const TAddOptions& options);
    // The same without the Save: the pages are added in memory only.
    TResult AddPictureFiles(const TNameList& files, const TAddOptions& options);
    // The pictures of the last AddPictureFiles (or AddPictures) that had
    // pixels of colours the palette does not hold, under exact matching.
    std::vector<TUnmatchedPixels> Unmatched;
    // DeletePage of every name, then Save; the first result that is not
    // rc::kOk ends it. Deleting every page is refused with rc::kNoPagesLeft
    // (nothing is written).
    TResult Delete(const TNameList& names);
    // The page offsets and the header's page count and data sizes as the
    // pages have them.
    void UpdateOffsets();
    // Writes the image over `target` (FileName when empty). rc::kOk;
    // rc::kInsideLibrary; rc::kTrueColor; rc::kTargetMissing when no file
    // exists there; rc::kCannotWrite when it cannot be written (the old file
    // then stays as it was); rc::kRecordsMismatch, with what does not match,
    // when the block of per-page records does not match the pages (nothing
    // is written). The block, when the image has one, is written after the
    // page data, 16 bytes a page.
    TResult Save(std::string target);
    // The bytes of the file as Save writes them, to any target (no check
    // that a file exists there); written atomically. rc::kCannotWrite;
    // rc::kRecordsMismatch as for Save.
    TResult Write(const std::string& target);

private:
    TSti& sti_;
    // The pixels (alpha not 0, when `alpha` is given) whose colour no
    // palette entry has, and the count the last AddPage or AddPngPage found.
    std::uint64_t CountUnmatched(const TBitmap& bitmap, const std::vector<std::uint8_t>* alpha) const;
    std::uint64_t lastUnmatched_ = 0;
    // Puts a new page in place of page `replace`, or after the last page when
    // `replace` is negative (with an empty name).
    void StorePage(TStiRecord page, int replace);
    // AddPictureFiles' loop, letting the platform's errors pass.
    rc AddEachPicture(const TNameList& files, const TAddOptions& options);
};

// A 16-bit STI image of the picture, as the game's loading screens are
// (StiTrueColor.cpp): flags 4, the picture's height and width, the RGB565
// words of each pixel's top bits (red 11-15, green 5-10, blue 0-4), the
// masks F800, 07E0, 001F and 0 at bytes 24-39, depths 5, 6, 5, 0 at 40-43
// and colour depth 16 at byte 44; no records. rc::kOk; rc::kPictureTooLarge
// for a side over 32767; rc::kEmptyPage for a picture of no pixels.
rc TrueColorStiBytes(const TBitmap& picture, std::vector<std::uint8_t>& bytes);

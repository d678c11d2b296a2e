// STI images drawn: pages into bitmaps (StiRender.cpp), pages as palette
// indices and the sheet's layout (StiPng.cpp). A decoder reads an image it
// does not change; it keeps only the palette's colours as it draws them,
// made again whenever the image's palette has changed, so that each thread
// drawing one image holds a decoder of its own.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "formats/Results.h"
#include "formats/Sti.h"
#include "platform/Bitmap.h"

// Where a page stands on the sheet: the rectangle drawn (a page wider than a
// band is cut at the sheet's edge, so w may be less than the page's width).
struct TSheetFrame {
    int x = 0, y = 0, w = 0, h = 0;
};

class TStiDecoder {
public:
    // The image must stay open while the decoder draws it.
    explicit TStiDecoder(const TSti& sti) : sti_(sti) {}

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

    // The palette index of every pixel of page `index`, rows top first
    // (width x height; 0 where the page's data holds nothing). What
    // RenderPage draws is the palette's colour of each. rc::kBadPageIndex,
    // rc::kTrueColor.
    rc PageIndices(int index, std::vector<std::uint8_t>& indices) const;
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

private:
    friend class TSheetRows;
    friend class TStiExporter;  // writes a large page's rows as they are decoded
    const TSti& sti_;

    // The clipped transparent-run decoder: draws the page with its top-left
    // corner at (x, y), writing only inside the page's rectangle, the bitmap
    // and the columns left of clipRight.
    void DecodePage(const TStiRecord& page, TBitmap& bitmap, int x, int y, int clipRight) const;

    // The palette as the decoders store it (4 bytes an entry, blue, green,
    // red first), made again whenever the image's palette has changed; while
    // RenderSheetIndices draws, entry i is the grey i.
    const std::uint32_t* StoredColours() const;
    const TStiPalette::TBytes& Palette() const;
    mutable std::array<std::uint32_t, 256> colours_;  // made when first wanted
    mutable std::uint64_t coloursOf_ = 0;             // Palette.Changes() when colours_ were made
    mutable bool coloursValid_ = false;
    bool greys_ = false;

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
    TStiDecoder decoder_;
    std::vector<TStiDecoder::TSheetBand> bands_;
    int height_ = 0;
    int current_ = -1;  // the band held in band_
    TBitmap band_;
    TBitmap line_;  // row 0
};

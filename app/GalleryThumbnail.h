// One gallery cell's picture, made on a worker thread: what the item is
// (an STI file, an image inside a library, one page of an image, a BMP,
// PNG or PCX picture), its size and page count, and its picture fitted to the cell.
// Each call opens its own TSti and reads only the header, the palette and
// the pages up to the one it shows, so calls run side by side on any thread
// (the cells of a library's entries read one shared opening of it).
#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/ThumbnailCache.h"
#include "formats/FileIo.h"
#include "formats/Results.h"

// How to open one gallery item.
struct TGallerySource {
    enum class TKind { kSti, kPicture };  // kPicture: a BMP or PNG Qt reads, a PCX by its name
    TKind kind = TKind::kSti;
    std::string path;         // the file; for an image inside a library, the library
    std::int32_t offset = 0;  // where the image begins in the file (a library entry's offset)
    bool inLibrary = false;   // entries of a library are kept out of the desktop's cache
    // The library, opened once for all its entries' cells (null: each cell
    // opens `path` itself).
    std::shared_ptr<const TSharedFile> library;
    int page = -1;  // -1: the image (its first page); else that page alone
};

struct TGalleryThumb {
    rc result = rc::kOk;  // rc::kOk, or why there is no picture
    QString error;        // the result in words, when there is no picture
    QImage image;         // the picture fitted to the cell (premultiplied ARGB), see-through kept
    int width = 0;        // the picture's size in pixels
    int height = 0;
    int pages = 0;  // the image's page count (1 for a picture file or a 16-bit picture)
};

// The size of a picture of `picture` fitted into a square of `cell`: a
// picture that fits is enlarged by the largest whole factor that still fits
// (its pixels stay square blocks); a larger one is reduced to fit, keeping
// its proportions, no side below 1.
QSize FittedSize(QSize picture, int cell);
// `image`, a picture of `original` size or a thumbnail of one made by these
// rules, at FittedSize(original, cell): repeating pixels (nearest) where the
// original fits, smooth reduction (on premultiplied alpha, so see-through
// pixels do not darken their neighbours) where it does not.
QImage FitToCell(const QImage& image, QSize original, int cell);

// An entry of the desktop's cache made with a cell, to be written once the
// cell is shown.
struct TGalleryCacheWrite {
    const TThumbnailCache* cache = nullptr;  // null: nothing to write
    QString path;
    TThumbnailCache::TStamp stamp;
    int size = 0;
    TThumbnailCache::TEntry entry;
};

// Makes the cell's picture of `source` at `cell` pixels. For a file of its
// own (not a page, not inside a library), with `cache` given, a fresh
// entry of the desktop's cache is used, and one is made when missing or
// stale: written here, or with `later` given, handed back there for the
// caller to write (WriteGalleryCacheEntry) after showing the cell.
// Pictures above a few million pixels are decoded one at a time, so that
// the workers together hold at most one large bitmap. Never raises: a
// failure is the result, with its words (rc::kOutOfMemory when the system
// gives no memory for the picture).
TGalleryThumb MakeGalleryThumbnail(const TGallerySource& source, int cell, const TThumbnailCache* cache,
                                   TGalleryCacheWrite* later = nullptr);
// Writes the entry (and lets its picture go); false when nothing was written.
bool WriteGalleryCacheEntry(TGalleryCacheWrite& write);

// The cells of `count` pages of one image from page source.page on, opening
// the image once (each page alone would read all the pages before it).
// Pages past the image's end get rc::kBadPageIndex. Never raises.
std::vector<TGalleryThumb> MakeGalleryPageThumbnails(const TGallerySource& source, int count, int cell);

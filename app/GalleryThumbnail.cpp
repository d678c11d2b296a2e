// One gallery cell's picture: decoded by TSti (or Qt's reader for BMP and
// PNG, the platform's codec for PCX), made see-through where palette entry
// 0's colour is (STI images only), scaled by Qt's QImage (repeating pixels
// to enlarge, area-averaging to reduce), and taken from or given to the
// desktop's thumbnail cache.
#include "app/GalleryThumbnail.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <algorithm>
#include <mutex>
#include <new>

#include "app/ThumbnailCache.h"
#include "formats/PcxPicture.h"
#include "formats/Results.h"
#include "formats/Sti.h"
#include "formats/StiDecoder.h"
#include "formats/StiDecode.h"
#include "platform/Bitmap.h"
#include "platform/PlatformError.h"

namespace {

// A picture above this many pixels (a 12 MB bitmap) is decoded while
// holding kLargeDecode: with a worker per core, decoding large pictures side
// by side could hold a bitmap of up to TBitmap::kMaxPixels on every core.
constexpr std::int64_t kLargePixels = std::int64_t(4) << 20;
std::mutex kLargeDecode;

QString Words(rc result, const std::string& detail = {}) {
    QString text = QString::fromStdString(ResultMessage(result)) + QStringLiteral(" (%1)").arg(ExitStatus(result));
    if (!detail.empty()) text += QStringLiteral(": ") + QString::fromStdString(detail);
    return text;
}

// The decoded picture as premultiplied ARGB, pixels of the colour value
// `transparent` see-through when `seeThrough`; a null image when the
// system gives no memory for it.
QImage ToImage(const TBitmap& bitmap, bool seeThrough, std::uint32_t transparent) {
    QImage image(bitmap.Width(), bitmap.Height(), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) return image;
    for (int y = 0; y < bitmap.Height(); ++y) {
        const std::uint8_t* p = bitmap.ScanLine(y);
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < bitmap.Width(); ++x, p += 3)
            row[x] = seeThrough && PixelColour(p) == transparent ? 0u : qRgb(p[2], p[1], p[0]);
    }
    return image;
}

// The whole picture of the source, at its own size.
struct TPicture {
    rc result = rc::kOk;
    std::string detail;
    QImage image;
    int width = 0, height = 0, pages = 0;
};

// Reads the size and page count of page `page` of the open image into
// `out`; false when it has no such page.
bool PageInfo(TSti& sti, int page, TPicture& out) {
    if (sti.IsTrueColor() ? page != 0 : page >= sti.Pages().Count()) {
        out.result = rc::kBadPageIndex;
        return false;
    }
    out.pages = sti.IsTrueColor() ? 1 : std::max<int>(sti.PageCount(), sti.Pages().Count());
    out.width = sti.IsTrueColor() ? sti.PictureWidth() : int(sti.Page(page)->Width);
    out.height = sti.IsTrueColor() ? sti.PictureHeight() : int(sti.Page(page)->Height);
    return true;
}

// Opens the image of `source` up to page `last` and reads the size and page
// count of the page it shows into `out`; false when it cannot be shown
// (out.result).
bool OpenSti(const TGallerySource& source, TSti& sti, TPicture& out, int last = -1) {
    const int page = source.page < 0 ? 0 : source.page;
    const int pages = std::max(page, last) + 1;
    // A cell only looks: undoing a write that was killed halfway is left to
    // the file's next opening in the window (as the desktop's thumbnailer
    // leaves it), which spares each cell the journal's lookups.
    const TResult opened = source.inLibrary && source.library
                               ? sti.Open(*source.library, source.path, source.offset, pages)
                               : sti.Open(source.path, source.offset, pages, false);
    out.result = opened;
    if (out.result != rc::kOk) {
        out.detail = opened.detail;
        return false;
    }
    return PageInfo(sti, page, out);
}

// Decodes page `page` of the open image, whose size `out` holds.
void DecodePage(TSti& sti, int page, TPicture& out) {
    if (out.width <= 0 || out.height <= 0) return;  // a page of no pixels: no picture
    std::unique_lock<std::mutex> large(kLargeDecode, std::defer_lock);
    if (std::int64_t(out.width) * out.height > kLargePixels) large.lock();
    // A damaged page gets the broken-picture mark and its reason, as in the window.
    if (!sti.IsTrueColor() && page < sti.Pages().Count())
        if (std::string why = stidecode::PageDamage(*sti.Page(page)); !why.empty()) {
            out.result = rc::kDamagedPage;
            out.detail = std::move(why);
            return;
        }
    TBitmap bitmap;
    out.result = TStiDecoder(sti).RenderPage(page, bitmap, 0, 0);
    if (out.result != rc::kOk) return;
    out.image = ToImage(bitmap, !sti.IsTrueColor(), sti.TransparentColor);
    if (out.image.isNull()) out.result = rc::kOutOfMemory;
}

TPicture DecodeSti(const TGallerySource& source) {
    TPicture out;
    TSti sti;
    if (OpenSti(source, sti, out)) DecodePage(sti, source.page < 0 ? 0 : source.page, out);
    return out;
}

// The cell of a decoded picture (or of its failure).
TGalleryThumb CellOf(TPicture& picture, int cell) {
    TGalleryThumb thumb;
    thumb.result = picture.result;
    thumb.width = picture.width;
    thumb.height = picture.height;
    thumb.pages = picture.pages;
    if (picture.result != rc::kOk)
        thumb.error = Words(picture.result, picture.detail);
    else if (!picture.image.isNull())
        thumb.image = FitToCell(picture.image, QSize(picture.width, picture.height), cell);
    return thumb;
}

TGalleryThumb Failure(const std::exception* e) {
    TGalleryThumb thumb;
    thumb.result = e ? rc::kUnsupported : rc::kOutOfMemory;
    thumb.error = e ? QString::fromStdString(e->what()) : Words(rc::kOutOfMemory);
    return thumb;
}

// The size a PCX file's header claims; false when the header cannot be read
// (the decoding then says why).
bool PcxClaimedSize(const std::string& path, QSize& size) {
    QFile file(QFile::decodeName(QByteArray::fromStdString(path)));
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QByteArray head = file.read(qint64(kPcxHeaderSize));
    try {
        const TPcxHeader header =
            ReadPcxHeader({reinterpret_cast<const std::uint8_t*>(head.constData()), std::size_t(head.size())}, path);
        size = QSize(header.Width(), header.Height());
        return true;
    } catch (const EPcxError&) {
        return false;
    }
}

TPicture DecodePcx(const TGallerySource& source) {
    TPicture out;
    QSize claimed;
    std::unique_lock<std::mutex> large(kLargeDecode, std::defer_lock);
    if (!PcxClaimedSize(source.path, claimed) || std::int64_t(claimed.width()) * claimed.height() > kLargePixels)
        large.lock();
    TPcxImage pcx;
    const TResult read = LoadPcxPicture(source.path, pcx);
    if (!read.Ok()) {
        out.result = read.code;
        out.detail = read.detail;
        return out;
    }
    TBitmap bitmap;
    PcxToBitmap(pcx, bitmap);
    pcx = TPcxImage{};
    out.image = ToImage(bitmap, false, 0);
    if (out.image.isNull()) {
        out.result = rc::kOutOfMemory;
        return out;
    }
    out.width = bitmap.Width();
    out.height = bitmap.Height();
    out.pages = 1;
    return out;
}

TPicture DecodePicture(const TGallerySource& source) {
    if (IsPcxName(source.path)) return DecodePcx(source);
    TPicture out;
    // The kind of picture is found from its bytes.
    QImageReader reader(QFile::decodeName(QByteArray::fromStdString(source.path)));
    const QSize size = reader.size();
    if (size.isValid() && std::int64_t(size.width()) * size.height() > TBitmap::kMaxPixels) {
        out.result = rc::kUnsupported;
        out.detail = "the picture is larger than a bitmap may be";
        return out;
    }
    std::unique_lock<std::mutex> large(kLargeDecode, std::defer_lock);
    if (!size.isValid() || std::int64_t(size.width()) * size.height() > kLargePixels) large.lock();
    const QImage image = reader.read();
    if (image.isNull()) {
        out.result = rc::kUnsupported;
        out.detail = reader.errorString().toStdString();
        return out;
    }
    out.image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (out.image.isNull()) {
        out.result = rc::kOutOfMemory;
        return out;
    }
    out.width = image.width();
    out.height = image.height();
    out.pages = 1;
    return out;
}

}  // namespace

QSize FittedSize(QSize picture, int cell) {
    const int w = std::max(picture.width(), 1), h = std::max(picture.height(), 1);
    const int longer = std::max(w, h);
    if (longer <= cell) {
        const int factor = cell / longer;
        return {w * factor, h * factor};
    }
    const auto scaled = [&](int side) {
        const std::int64_t v = (std::int64_t(side) * cell + longer / 2) / longer;
        return static_cast<int>(std::clamp<std::int64_t>(v, 1, cell));
    };
    return {scaled(w), scaled(h)};
}

QImage FitToCell(const QImage& image, QSize original, int cell) {
    const QSize target = FittedSize(original, cell);
    if (image.size() == target) return image;
    const bool fits = std::max(original.width(), original.height()) <= cell;
    return image.scaled(target, Qt::IgnoreAspectRatio, fits ? Qt::FastTransformation : Qt::SmoothTransformation);
}

TGalleryThumb MakeGalleryThumbnail(const TGallerySource& source, int cell, const TThumbnailCache* cache,
                                   TGalleryCacheWrite* later) {
    TGalleryThumb thumb;
    if (later) *later = TGalleryCacheWrite{};
    try {
        const bool cached = cache && !source.inLibrary && source.page < 0;
        const QString path = QFile::decodeName(QByteArray::fromStdString(source.path));
        const int entrySize = TThumbnailCache::SizeFor(cell);
        TThumbnailCache::TStamp stamp;
        const bool stamped = cached && TThumbnailCache::StampOf(path, stamp);
        if (stamped) {
            TThumbnailCache::TEntry entry;
            if (cache->Find(path, stamp, entrySize, entry)) {
                // An entry made elsewhere may not say the picture's size and
                // pages: the image's header and page table say them.
                if ((entry.width <= 0 || entry.height <= 0 || entry.pages <= 0) &&
                    source.kind == TGallerySource::TKind::kSti) {
                    TSti sti;
                    TPicture header;
                    if (OpenSti(source, sti, header)) {
                        entry.width = header.width;
                        entry.height = header.height;
                        entry.pages = header.pages;
                    }
                }
                if (entry.width > 0 && entry.height > 0 && entry.pages > 0) {
                    thumb.width = entry.width;
                    thumb.height = entry.height;
                    thumb.pages = entry.pages;
                    thumb.image = FitToCell(entry.image, QSize(entry.width, entry.height), cell);
                    if (!thumb.image.isNull()) return thumb;
                    thumb = TGalleryThumb{};
                }
            }
        }
        TPicture picture = source.kind == TGallerySource::TKind::kPicture ? DecodePicture(source) : DecodeSti(source);
        thumb.result = picture.result;
        thumb.width = picture.width;
        thumb.height = picture.height;
        thumb.pages = picture.pages;
        if (picture.result != rc::kOk) {
            thumb.error = Words(picture.result, picture.detail);
            return thumb;
        }
        if (picture.image.isNull()) return thumb;  // a page of no pixels
        const QSize original(picture.width, picture.height);
        thumb.image = FitToCell(picture.image, original, cell);
        if (thumb.image.isNull()) {
            thumb.result = rc::kOutOfMemory;
            thumb.error = Words(thumb.result);
            return thumb;
        }
        if (stamped) {
            TGalleryCacheWrite write;
            write.cache = cache;
            write.path = path;
            write.stamp = stamp;
            write.size = entrySize;
            write.entry.image = entrySize == cell ? thumb.image : FitToCell(picture.image, original, entrySize);
            picture.image = QImage();
            write.entry.width = thumb.width;
            write.entry.height = thumb.height;
            write.entry.pages = thumb.pages;
            if (later)
                *later = std::move(write);
            else
                WriteGalleryCacheEntry(write);
        }
    } catch (const std::bad_alloc&) {
        thumb = TGalleryThumb{};
        thumb.result = rc::kOutOfMemory;
        thumb.error = Words(thumb.result);
    } catch (const std::exception& e) {
        // The platform's own failures (a file that cannot be read), at its edge.
        thumb.image = QImage();
        thumb.result = rc::kUnsupported;
        thumb.error = QString::fromStdString(e.what());
    }
    return thumb;
}

bool WriteGalleryCacheEntry(TGalleryCacheWrite& write) {
    if (!write.cache || write.entry.image.isNull()) return false;
    bool written = false;
    try {
        written = write.cache->Store(write.path, write.stamp, write.size, write.entry);
    } catch (const std::bad_alloc&) {
        written = false;  // no entry: the cell is made again next time
    }
    write.entry = TThumbnailCache::TEntry{};
    return written;
}

std::vector<TGalleryThumb> MakeGalleryPageThumbnails(const TGallerySource& source, int count, int cell) {
    std::vector<TGalleryThumb> thumbs;
    const int first = std::max(source.page, 0);
    try {
        TSti sti;
        TPicture opened;
        if (!OpenSti(source, sti, opened, first + count - 1)) {
            thumbs.assign(std::size_t(count), CellOf(opened, cell));
            return thumbs;
        }
        for (int page = first; page < first + count; ++page) {
            try {
                TPicture picture;
                if (PageInfo(sti, page, picture)) DecodePage(sti, page, picture);
                thumbs.push_back(CellOf(picture, cell));
            } catch (const std::bad_alloc&) {
                thumbs.push_back(Failure(nullptr));
            } catch (const std::exception& e) {
                thumbs.push_back(Failure(&e));
            }
        }
    } catch (const std::bad_alloc&) {
        thumbs.resize(std::size_t(count), Failure(nullptr));
    } catch (const std::exception& e) {
        thumbs.resize(std::size_t(count), Failure(&e));
    }
    thumbs.resize(std::size_t(count), Failure(nullptr));
    return thumbs;
}

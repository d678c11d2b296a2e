// Pictures read from files for the viewer's picture folders: BMP through
// Qt's reader, PNG through libpng, PCX through the platform's codec.
#include "app/PictureFile.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <algorithm>
#include <cstring>
#include <span>

#include "formats/PcxPicture.h"
#include "platform/Bmp.h"
#include "platform/Paths.h"
#include "platform/PlatformError.h"
#include "platform/Png.h"
#include "platform/Text.h"

namespace {

// A picture above this many pixels (64 MB at 4 bytes a pixel) must pass the
// platform's reader before Qt decodes it.
constexpr std::int64_t kLargePicturePixels = std::int64_t(16) << 20;
// The largest bitmap decoded at 4 bytes a pixel, in megabytes, rounded up.
constexpr int kPictureAllocationLimitMB = int((TBitmap::kMaxPixels * 4 + (1 << 20) - 1) >> 20);

std::span<const std::uint8_t> Bytes(const QByteArray& bytes) {
    return {reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size())};
}

TResult Invalid(const std::string& name) { return {rc::kInvalidPicture, "Bitmap image is not valid: " + name}; }

TResult OutOfMemory() { return {rc::kOutOfMemory, EOutOfResources().what()}; }

TResult ReadBmp(const std::string& name, TPictureFile& into) {
    const QString path = QFile::decodeName(QByteArray::fromStdString(name));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {rc::kCannotOpenPicture, "Cannot open file \"" + name + "\". " + file.errorString().toStdString()};
    const QByteArray bytes = file.readAll();
    file.close();
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "BMP");
    // A picture larger than a bitmap may be is refused before it is decoded.
    const QSize size = reader.size();
    const std::int64_t claimed = size.isValid() ? std::int64_t(size.width()) * size.height() : 0;
    if (claimed > TBitmap::kMaxPixels) return OutOfMemory();
    // The platform's reader refuses a file whose pixel data cannot hold the
    // picture its header claims. Such a file, or one of a kind only Qt knows,
    // is left to Qt only while it is small; a large one is refused as the
    // platform refuses it, before anything is allocated for it.
    if (claimed > kLargePicturePixels) {
        try {
            (void)ReadBmpInfo(Bytes(bytes));
        } catch (const EPlatformError&) {
            return Invalid(name);
        }
    }
    // Qt's reader refuses pictures above its own allocation limit (256 MB,
    // an 8192 x 8192 picture at 4 bytes a pixel); every picture a bitmap can
    // hold must get through.
    QImageReader::setAllocationLimit(kPictureAllocationLimitMB);
    QImage picture = reader.read();
    if (picture.isNull()) return Invalid(name);
    if (std::int64_t(picture.width()) * picture.height() > TBitmap::kMaxPixels) return OutOfMemory();
    picture = picture.convertToFormat(QImage::Format_BGR888);
    if (picture.isNull()) return OutOfMemory();

    // The format the file claims; Qt read the picture, so a header the
    // platform's reader does not take counts as 24 bits.
    TPixelFormat format = TPixelFormat::pf24bit;
    try {
        format = ReadBmpPixelFormat(Bytes(bytes));
    } catch (const EPlatformError&) {}
    try {
        TBitmap bitmap;
        bitmap.SetSize(picture.width(), picture.height());
        for (int y = 0; y < bitmap.Height(); ++y)
            std::memcpy(bitmap.ScanLine(y), picture.constScanLine(y), bitmap.RowBytes());
        bitmap.SetPixelFormat(format);
        into.Bitmap = std::move(bitmap);
    } catch (const EOutOfResources&) {
        return OutOfMemory();
    }
    return {};
}

TResult ReadPng(const std::string& name, TPictureFile& into) {
    try {
        const TPngImage png = LoadPngFile(name);
        TBitmap bitmap;
        std::vector<std::uint8_t> alpha;
        PngToBitmap(png, bitmap, alpha);
        into.Bitmap = std::move(bitmap);
        into.Indexed = png.Indexed;
        if (png.Indexed) {
            into.Indices = png.Indices;
            into.Width = png.Width;
            into.Height = png.Height;
            into.Palette.fill(0);
            std::copy_n(png.Palette.begin(), std::min<std::size_t>(png.Palette.size(), into.Palette.size()),
                        into.Palette.begin());
        }
    } catch (const EOutOfResources&) {
        return OutOfMemory();
    } catch (const EFileError& e) {
        return {rc::kCannotOpenPicture, e.what()};
    } catch (const EPlatformError& e) {
        return {rc::kInvalidPicture, e.what()};
    }
    return {};
}

// A PCX: an indexed one (of 1, 4 or 8 bits) with its indices and palette,
// as a palette PNG; one of three 8-bit planes as an RGB picture.
TResult ReadPcx(const std::string& name, TPictureFile& into) {
    try {
        TPcxImage pcx;
        if (const TResult read = LoadPcxPicture(name, pcx); !read.Ok()) return read;
        TBitmap bitmap;
        PcxToBitmap(pcx, bitmap);
        into.Bitmap = std::move(bitmap);
        into.Indexed = !pcx.TrueColour;
        if (into.Indexed) {
            into.Width = pcx.Width;
            into.Height = pcx.Height;
            into.Indices = std::move(pcx.Indices);
            into.Palette = pcx.Palette;
        }
    } catch (const EOutOfResources&) {
        return OutOfMemory();
    }
    return {};
}

}  // namespace

int TPictureFile::IndexAt(int x, int y) const {
    if (!Indexed || x < 0 || y < 0 || x >= Width || y >= Height) return -1;
    const std::size_t at = std::size_t(y) * std::size_t(Width) + std::size_t(x);
    return at < Indices.size() ? Indices[at] : -1;
}

bool IsPngName(const std::string& name) { return SameText(ExtractFileExt(name), ".png"); }

TResult ReadPictureFile(const std::string& name, TPictureFile& into) {
    into = TPictureFile{};
    if (IsPcxName(name)) return ReadPcx(name, into);
    return IsPngName(name) ? ReadPng(name, into) : ReadBmp(name, into);
}

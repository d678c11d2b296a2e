// Thumbnails of STI images and PCX pictures. The image is read and decoded
// by TSti, the picture by the platform's PCX codec; the scaling is this file's own, since the two scalings a thumbnail needs are
// short and an image library would bring far more than them into a program
// that a file manager starts once for every file:
// - enlarging by a whole factor repeats every pixel as a square block;
// - reducing is a box filter: each thumbnail pixel is the average of the
//   picture's area it covers (pixels cut by the area's edges counted by
//   the part inside), taken over premultiplied alpha so that see-through
//   pixels do not darken their neighbours.
// The PNG is written by the platform's codec (libpng).
#include "thumbnailer/Thumbnail.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <filesystem>
#include <new>
#include <span>

#include "formats/PcxPicture.h"
#include "formats/Results.h"
#include "formats/Sti.h"
#include "formats/StiDecoder.h"
#include "formats/StiDecode.h"
#include "imagecore/StiReasons.h"
#include "platform/Bitmap.h"
#include "platform/PlatformError.h"
#include "platform/Png.h"

namespace {

// The most pixels one byte of page data can describe: a transparent run of
// 127 pixels.
constexpr std::uint64_t kMaxPixelsPerDataByte = 127;
constexpr std::uint64_t kBytesPerTrueColorPixel = 2;
constexpr int kOpaque = 255;

// The decoded picture as red, green, blue, alpha; `transparent` is the
// colour value (red + green*256 + blue*65536) that becomes see-through
// (0, 0, 0, 0), or none.
std::vector<std::uint8_t> ToRgba(const TBitmap& bitmap, bool seeThrough, std::uint32_t transparent) {
    std::vector<std::uint8_t> rgba(std::size_t(bitmap.Width()) * std::size_t(bitmap.Height()) * 4);
    std::uint8_t* q = rgba.data();
    for (int y = 0; y < bitmap.Height(); ++y) {
        const std::uint8_t* p = bitmap.ScanLine(y);
        for (int x = 0; x < bitmap.Width(); ++x, p += 3, q += 4) {
            if (seeThrough && PixelColour(p) == transparent) continue;  // stays 0, 0, 0, 0
            q[0] = p[2];
            q[1] = p[1];
            q[2] = p[0];
            q[3] = kOpaque;
        }
    }
    return rgba;
}

// Every pixel repeated as a factor x factor block.
std::vector<std::uint8_t> Enlarge(const std::vector<std::uint8_t>& rgba, int width, int height, int factor) {
    const std::size_t outWidth = std::size_t(width) * factor;
    std::vector<std::uint8_t> out(outWidth * std::size_t(height) * factor * 4);
    std::uint8_t* q = out.data();
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = q;
        const std::uint8_t* p = rgba.data() + std::size_t(y) * width * 4;
        for (int x = 0; x < width; ++x, p += 4)
            for (int k = 0; k < factor; ++k, q += 4) std::copy_n(p, 4, q);
        for (int k = 1; k < factor; ++k, q += outWidth * 4) std::copy_n(row, outWidth * 4, q);
    }
    return out;
}

// The weights of a box filter from `from` source pixels to `to` (to <=
// from): output pixel i covers [i * from / to, (i + 1) * from / to), each
// source pixel weighted by the part of it inside. `first[i]` is the first
// source pixel of output i; its weights follow in `weights` from
// `start[i]`, as fractions of the whole box.
struct TBoxWeights {
    std::vector<int> first;
    std::vector<std::size_t> start;
    std::vector<double> weights;
};

TBoxWeights BoxWeights(int from, int to) {
    TBoxWeights w;
    w.first.resize(std::size_t(to));
    w.start.resize(std::size_t(to) + 1);
    const double scale = double(from) / to;
    for (int i = 0; i < to; ++i) {
        const double left = i * scale, right = (i + 1) * scale;
        const int a = static_cast<int>(std::floor(left));
        const int b = std::min(from, static_cast<int>(std::ceil(right)));
        w.first[std::size_t(i)] = a;
        w.start[std::size_t(i)] = w.weights.size();
        for (int s = a; s < b; ++s) {
            const double inside = std::min<double>(s + 1, right) - std::max<double>(s, left);
            w.weights.push_back(inside / scale);
        }
    }
    w.start[std::size_t(to)] = w.weights.size();
    return w;
}

// A sum of weighted 8-bit values cut down to a whole number, allowing for
// the rounding of the weights (a sum that should be whole may fall just
// short of it).
int Down(double v) { return static_cast<int>(std::floor(v + 1e-7)); }

// The box-filtered reduction of the decoded picture to outWidth x
// outHeight, over premultiplied alpha: each thumbnail row sums the rows of
// its box, each of them first reduced across. Only one reduced row is held
// at a time (a row that two boxes share is reduced for each), so the
// memory beyond the picture's is that of two thumbnail rows.
// The rows come from `rowOf` (row y's width pixels of blue, green, red,
// valid until the next call), so that a huge page is reduced as it is
// decoded, a row at a time, without being held whole.
using TRowSource = std::function<const std::uint8_t*(int y)>;
std::vector<std::uint8_t> Reduce(const TRowSource& rowOf, int width, int height, bool seeThrough,
                                 std::uint32_t transparent, int outWidth, int outHeight) {
    const TBoxWeights across = BoxWeights(width, outWidth);
    const TBoxWeights down = BoxWeights(height, outHeight);
    std::vector<std::uint8_t> out(std::size_t(outWidth) * std::size_t(outHeight) * 4);
    std::vector<double> row(std::size_t(outWidth) * 4);  // premultiplied red, green, blue, alpha
    std::vector<double> sum(std::size_t(outWidth) * 4);
    for (int j = 0; j < outHeight; ++j) {
        std::fill(sum.begin(), sum.end(), 0.0);
        int y = down.first[std::size_t(j)];
        for (std::size_t k = down.start[std::size_t(j)]; k < down.start[std::size_t(j) + 1]; ++k, ++y) {
            std::fill(row.begin(), row.end(), 0.0);
            const std::uint8_t* p = rowOf(y);
            double* q = row.data();
            for (int i = 0; i < outWidth; ++i, q += 4) {
                const std::uint8_t* bgr = p + std::size_t(across.first[std::size_t(i)]) * 3;
                for (std::size_t w = across.start[std::size_t(i)]; w < across.start[std::size_t(i) + 1];
                     ++w, bgr += 3) {
                    if (seeThrough && PixelColour(bgr) == transparent) continue;  // alpha 0 adds nothing
                    const double weight = across.weights[w];
                    q[0] += weight * bgr[2];
                    q[1] += weight * bgr[1];
                    q[2] += weight * bgr[0];
                    q[3] += weight * kOpaque;
                }
            }
            for (std::size_t c = 0; c < sum.size(); ++c) sum[c] += down.weights[k] * row[c];
        }
        std::uint8_t* q = out.data() + std::size_t(j) * outWidth * 4;
        for (int i = 0; i < outWidth; ++i, q += 4) {
            const double* s = sum.data() + std::size_t(i) * 4;
            // As 8-bit premultiplied values (cut down, not rounded), then
            // each colour divided by its alpha: the precision the earlier
            // thumbnails had.
            const int alpha = std::clamp(Down(s[3]), 0, kOpaque);
            q[3] = static_cast<std::uint8_t>(alpha);
            if (alpha == 0) continue;  // see-through: 0, 0, 0, 0
            for (int c = 0; c < 3; ++c) {
                const int premultiplied = std::clamp(Down(s[c]), 0, alpha);
                q[c] = static_cast<std::uint8_t>((premultiplied * kOpaque + alpha / 2) / alpha);
            }
        }
    }
    return out;
}

// The picture scaled to the thumbnail's size.
void Scale(const TBitmap& bitmap, bool seeThrough, std::uint32_t transparent, int size, TThumbnail& thumbnail) {
    const int width = bitmap.Width(), height = bitmap.Height();
    int w, h;
    ThumbnailSize(width, height, size, w, h);
    std::vector<std::uint8_t> rgba;
    if (w < width || h < height) {  // larger than size x size (a side of 1 stays 1)
        rgba = Reduce([&bitmap](int y) { return bitmap.ScanLine(y); }, width, height, seeThrough, transparent, w, h);
    } else {
        rgba = ToRgba(bitmap, seeThrough, transparent);
        if (w > width) rgba = Enlarge(rgba, width, height, w / width);
    }
    thumbnail.Width = w;
    thumbnail.Height = h;
    thumbnail.Rgba = std::move(rgba);
}

// True when the file is to be read as a PCX: it begins as a PCX header does,
// or it is named so and begins as no STI image does. An STI image is read
// as one whatever its name.
bool IsPcxFile(const std::string& path) {
    std::uint8_t head[kPcxHeaderSize] = {};
    std::size_t got = 0;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        got = std::fread(head, 1, sizeof head, f);
        std::fclose(f);
    }
    const std::span<const std::uint8_t> bytes(head, got);
    if (got >= 4 && std::memcmp(head, "STCI", 4) == 0) return false;
    return IsPcxSignature(bytes) || IsPcxName(path);
}

TResult MakePcx(const std::string& path, int size, TThumbnail& thumbnail) {
    TPcxImage pcx;
    if (TResult read = LoadPcxPicture(path, pcx); !read.Ok()) return read;
    TBitmap bitmap;
    PcxToBitmap(pcx, bitmap);
    pcx = TPcxImage{};
    Scale(bitmap, false, 0, size, thumbnail);
    return rc::kOk;
}

// The size of the file at `path` (0 when it cannot be known).
std::uint64_t FileBytes(const std::string& path) {
    std::error_code error;
    const std::uintmax_t bytes = std::filesystem::file_size(path, error);
    return error ? 0 : bytes;
}

// Why the file at `path` cannot be opened, in the system's words.
std::string CannotOpen(const std::string& path) {
    std::string text = ResultMessage(rc::kCannotOpenSti);
    errno = 0;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        std::fclose(f);
        std::error_code error;
        if (std::filesystem::is_directory(path, error)) return text + ": " + std::strerror(EISDIR);
        return text;
    }
    return errno != 0 ? text + ": " + std::strerror(errno) : text;
}

// The thumbnail of the STI image at `path`; a failure's detail says what is
// wrong with the file.
TResult Make(const std::string& path, int size, TThumbnail& thumbnail) {
    const auto refuse = [](rc r, std::string text) { return TResult{r, std::move(text)}; };
    TSti sti;
    if (const TResult r = sti.Open(path, 0, 1); r != rc::kOk) {
        if (r == rc::kCannotOpenSti && r.detail.empty()) return refuse(r, CannotOpen(path));
        return refuse(r, reasons::OpenRefused(r, FileBytes(path)));
    }
    if (sti.Pages().Empty()) return refuse(rc::kBadPageIndex, reasons::NoPage());

    const TStiRecord& page = *sti.Page(0);
    const int width = sti.IsTrueColor() ? sti.PictureWidth() : int(page.Width);
    const int height = sti.IsTrueColor() ? sti.PictureHeight() : int(page.Height);
    if (width <= 0 || height <= 0)
        return refuse(rc::kBadPageIndex, reasons::NoPixels(sti.IsTrueColor() ? -1 : 0, width, height));
    const std::uint64_t pixels = std::uint64_t(width) * std::uint64_t(height);
    const std::uint64_t data = std::min<std::uint64_t>(page.DataLength, page.Data.size());
    const bool complete = sti.IsTrueColor() ? page.Data.size() / kBytesPerTrueColorPixel >= pixels
                                            : data * kMaxPixelsPerDataByte >= pixels;
    if (!complete)
        return refuse(rc::kIncompleteImage, sti.IsTrueColor() ? reasons::PictureClaim(width, height, page.Data.size())
                                                              : reasons::PageClaim(0, width, height, data));

    int outWidth, outHeight;
    ThumbnailSize(width, height, size, outWidth, outHeight);
    if (!sti.IsTrueColor() && (outWidth < width || outHeight < height)) {
        // Reduced as its rows are decoded: memory for a row and the
        // thumbnail, not for the page.
        stidecode::TPageRows rows(page.Data.data(), static_cast<std::size_t>(data), width, height);
        stidecode::TStored colours[256];
        stidecode::StoredPalette(sti.Palette.data(), colours);
        thumbnail.Rgba = Reduce([&](int y) { return rows.Bgr(y, colours); }, width, height, true, sti.TransparentColor,
                                outWidth, outHeight);
        thumbnail.Width = outWidth;
        thumbnail.Height = outHeight;
        return rc::kOk;
    }
    TBitmap bitmap;
    const rc r = TStiDecoder(sti).RenderPage(0, bitmap, 0, 0);
    if (r != rc::kOk) return refuse(r, "page 0 cannot be drawn: " + ResultMessage(r));
    Scale(bitmap, !sti.IsTrueColor(), sti.TransparentColor, size, thumbnail);
    return rc::kOk;
}

}  // namespace

void ThumbnailSize(int width, int height, int size, int& outWidth, int& outHeight) {
    const int longer = std::max(width, height);
    if (longer <= size) {
        const int factor = size / longer;
        outWidth = width * factor;
        outHeight = height * factor;
        return;
    }
    const auto scaled = [&](int side) {
        const std::int64_t v = (std::int64_t(side) * size + longer / 2) / longer;
        return static_cast<int>(std::clamp<std::int64_t>(v, 1, size));
    };
    outWidth = scaled(width);
    outHeight = scaled(height);
}

TResult MakeThumbnail(const std::string& path, int size, TThumbnail& thumbnail) {
    thumbnail = TThumbnail{};
    try {
        TResult r = IsPcxFile(path) ? MakePcx(path, size, thumbnail) : Make(path, size, thumbnail);
        if (!r.Ok()) thumbnail = TThumbnail{};
        return r;
    } catch (const std::bad_alloc&) {
        thumbnail = TThumbnail{};
        return {kThumbnailNotMade, "Out of memory"};
    } catch (const std::exception& e) {
        thumbnail = TThumbnail{};
        return {kThumbnailNotMade, e.what()};
    }
}

TResult WriteThumbnail(const std::string& path, int size, const std::string& output) {
    TThumbnail thumbnail;
    if (TResult r = MakeThumbnail(path, size, thumbnail); !r.Ok()) return r;
    try {
        SavePngFile(output, EncodeRgbaPng(thumbnail.Width, thumbnail.Height, thumbnail.Rgba));
        return {};
    } catch (const std::bad_alloc&) {
        return {kThumbnailNotMade, "Out of memory"};
    } catch (const std::exception& e) {
        return {kThumbnailNotMade, e.what()};
    }
}

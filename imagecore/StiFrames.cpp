// STI images for other programs' image readers (see StiFrames.h).
//
// The core opens images by file name, and both image readers are handed
// bytes (a Qt device, a GdkPixbuf loader's increments): the bytes are put in
// an anonymous memory file, whose /proc/self/fd name the core opens like any
// other; the core reads what it keeps into its own copy, and the memory file
// is closed again at once. Nothing is written to disk.
//
// Damaged files are refused rather than drawn in part (a viewer shows an
// error instead of a picture that is not the file's): a page table shorter
// than the header's count, a page whose data the file cuts short of its
// entry's length, or whose data cannot describe its pixels (one data byte
// gives at most 127, as the thumbnailer refuses them).
// Memory stays within what the core allows for the file: one page or frame
// is decoded at a time, frames are at most 4096 x 4096 (more spread pages
// all stand at the corner of a box as wide as the widest page and as high as
// the highest, when that is no larger than the largest page or 4096 x 4096;
// else the pages are not played as frames).
#include "imagecore/StiFrames.h"
#include "imagecore/StiReasons.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "formats/Limits.h"
#include "formats/Results.h"
#include "formats/Sti.h"
#include "formats/StiDecoder.h"
#include "formats/StiDecode.h"
#include "platform/Bitmap.h"
#include "platform/Bytes.h"
#include "platform/Files.h"

namespace {

constexpr int kRgbBytes = 3;

// An anonymous memory file holding the bytes, closed when it goes.
class TMemoryFile {
public:
    explicit TMemoryFile(std::span<const std::uint8_t> bytes) {
        fd_ = ::memfd_create("velmora-sti", MFD_CLOEXEC);
        if (fd_ >= 0 && !WriteAll(fd_, bytes)) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~TMemoryFile() {
        if (fd_ >= 0) ::close(fd_);
    }
    TMemoryFile(const TMemoryFile&) = delete;
    TMemoryFile& operator=(const TMemoryFile&) = delete;
    bool IsOpen() const { return fd_ >= 0; }
    std::string Path() const { return "/proc/self/fd/" + std::to_string(fd_); }

private:
    int fd_ = -1;
};

int NotNegative(int v) { return v < 0 ? 0 : v; }

}  // namespace

TStiFrames::TStiFrames() = default;
TStiFrames::~TStiFrames() = default;

rc TStiFrames::Open(std::span<const std::uint8_t> bytes) {
    sti_.reset();
    pages_.clear();
    reason_.clear();
    trueColor_ = false;
    atOffsets_ = true;
    boxLeft_ = boxTop_ = boxWidth_ = boxHeight_ = 0;
    const auto refuse = [this](rc r, std::string why) {
        reason_ = std::move(why);
        return r;
    };

    auto sti = std::make_unique<TSti>();
    {
        const TMemoryFile file(bytes);
        if (!file.IsOpen()) return refuse(rc::kCannotOpenSti, ResultMessage(rc::kCannotOpenSti));
        if (const TResult r = sti->Open(file.Path(), 0); r != rc::kOk)
            return refuse(r, reasons::OpenRefused(r, bytes.size()));
    }

    if (sti->IsTrueColor()) {
        if (sti->Pages().Empty()) return refuse(rc::kBadPageIndex, reasons::NoPage());
        const TPageInfo picture{NotNegative(sti->PictureWidth()), NotNegative(sti->PictureHeight()), 0, 0};
        if (picture.width == 0 || picture.height == 0)
            return refuse(rc::kEmptyPage, reasons::NoPixels(-1, sti->PictureWidth(), sti->PictureHeight()));
        const std::uint64_t pixels = std::uint64_t(picture.width) * std::uint64_t(picture.height);
        const std::size_t data = sti->Page(0)->Data.size();
        if (std::uint64_t(limits::TrueColorPixelsOf(std::int64_t(data))) < pixels)
            return refuse(rc::kIncompleteImage, reasons::PictureClaim(picture.width, picture.height, data));
        trueColor_ = true;
        pages_.push_back(picture);
        sti_ = std::move(sti);
        return rc::kOk;
    }

    if (sti->Pages().Count() < sti->PageCount())
        return refuse(rc::kIncompleteImage, reasons::PageTableCut(sti->PageCount(), sti->Pages().Count()));
    if (sti->Pages().Empty()) return refuse(rc::kBadPageIndex, reasons::NoPage());
    pages_.reserve(static_cast<std::size_t>(sti->Pages().Count()));
    const TByteReader file(bytes);
    for (int i = 0; i < sti->Pages().Count(); ++i) {
        const TStiRecord& page = *sti->Page(i);
        const TPageInfo info{NotNegative(int(page.Width)), NotNegative(int(page.Height)), page.OffsetX, page.OffsetY};
        const std::int64_t data = std::int64_t(std::min<std::size_t>(page.DataLength, page.Data.size()));
        if (limits::IndexedPixelsOf(data) < std::int64_t(info.width) * info.height)
            return refuse(rc::kIncompleteImage, reasons::PageClaim(i, info.width, info.height, std::uint64_t(data)));
        // The core cuts a page's data at the end of the file; its entry
        // still tells how much there should be.
        std::uint32_t claimed = 0;
        file.U32(kStiPageTableOffset + kStiPageEntrySize * std::uint64_t(i) + sti::kEntryDataLength, claimed);
        if (claimed > page.DataLength)
            return refuse(rc::kIncompleteImage, reasons::PageDataCut(i, claimed, page.DataLength));
        pages_.push_back(info);
    }
    if (pages_.size() == 1 && (pages_[0].width == 0 || pages_[0].height == 0))
        return refuse(rc::kEmptyPage, reasons::NoPixels(0, pages_[0].width, pages_[0].height));
    std::copy(sti->Palette.begin(), sti->Palette.end(), palette_.begin());

    // The box of every page at its offsets (16-bit figures: all fit an int).
    std::int64_t left = pages_[0].offsetX, top = pages_[0].offsetY;
    std::int64_t right = left + pages_[0].width, bottom = top + pages_[0].height;
    std::int64_t widest = 0, highest = 0, largest = 0;
    for (const TPageInfo& p : pages_) {
        left = std::min<std::int64_t>(left, p.offsetX);
        top = std::min<std::int64_t>(top, p.offsetY);
        right = std::max<std::int64_t>(right, std::int64_t(p.offsetX) + p.width);
        bottom = std::max<std::int64_t>(bottom, std::int64_t(p.offsetY) + p.height);
        widest = std::max<std::int64_t>(widest, p.width);
        highest = std::max<std::int64_t>(highest, p.height);
        largest = std::max<std::int64_t>(largest, std::int64_t(p.width) * p.height);
    }
    if ((right - left) * (bottom - top) > frames::kLargestBox) {
        // The widest page's width by the highest page's height: a wide page
        // and a high one would make that far larger than any page (32767 x
        // 32767 from two pages of a few hundred bytes). No larger than the
        // largest page, or the largest box, it is drawn; else there are no
        // frames, and the pages come one by one at their own sizes.
        if (widest * highest <= std::max(frames::kLargestBox, largest)) {
            atOffsets_ = false;
            boxWidth_ = int(widest);
            boxHeight_ = int(highest);
        }
    } else {
        boxLeft_ = int(left);
        boxTop_ = int(top);
        boxWidth_ = int(right - left);
        boxHeight_ = int(bottom - top);
    }
    sti_ = std::move(sti);
    return rc::kOk;
}

int TStiFrames::FrameX(int index) const { return atOffsets_ ? Page(index).offsetX - boxLeft_ : 0; }

int TStiFrames::FrameY(int index) const { return atOffsets_ ? Page(index).offsetY - boxTop_ : 0; }

rc TStiFrames::PageIndices(int index, std::vector<std::uint8_t>& indices) const {
    if (!sti_ || index < 0 || index >= Count()) return rc::kBadPageIndex;
    return TStiDecoder(*sti_).PageIndices(index, indices);
}

rc TStiFrames::PageReducedRgba(int index, int width, int height, std::uint8_t* rgba, std::size_t stride) const {
    if (!sti_ || index < 0 || index >= Count()) return rc::kBadPageIndex;
    if (trueColor_) return rc::kTrueColor;
    std::uint8_t colours[256 * 4];
    for (int i = 0; i < 256; ++i) {
        std::memcpy(colours + 4 * i, palette_.data() + 3 * i, 3);
        colours[4 * i + 3] = i == 0 ? 0 : 255;
    }
    const TStiRecord& page = *sti_->Page(index);
    stidecode::DecodeReducedRgba(page.Data.data(), std::min<std::size_t>(page.DataLength, page.Data.size()), page.Width,
                                 page.Height, colours, width, height, rgba, stride);
    return rc::kOk;
}

rc TStiFrames::FrameIndices(int index, std::vector<std::uint8_t>& indices) const {
    std::vector<std::uint8_t> page;
    if (const rc r = PageIndices(index, page); r != rc::kOk) return r;
    const TPageInfo& info = Page(index);
    indices.assign(std::size_t(boxWidth_) * std::size_t(boxHeight_), 0);
    const int x = FrameX(index), y = FrameY(index);
    // Inside the box by its making; clipped all the same.
    const int left = std::max(0, x), right = std::min(boxWidth_, x + info.width);
    for (int row = 0; row < info.height && right > left; ++row) {
        const int to = y + row;
        if (to < 0 || to >= boxHeight_) continue;
        std::memcpy(indices.data() + std::size_t(to) * std::size_t(boxWidth_) + std::size_t(left),
                    page.data() + std::size_t(row) * std::size_t(info.width) + std::size_t(left - x),
                    std::size_t(right - left));
    }
    return rc::kOk;
}

rc TStiFrames::TrueColorRgb(std::vector<std::uint8_t>& rgb) const {
    if (!sti_ || !trueColor_) return rc::kBadPageIndex;
    TBitmap bitmap;
    if (const rc r = TStiDecoder(*sti_).RenderTrueColorExact(bitmap); r != rc::kOk) return r;
    const int width = bitmap.Width(), height = bitmap.Height();
    rgb.resize(std::size_t(width) * std::size_t(height) * kRgbBytes);
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* p = bitmap.ScanLine(y);
        std::uint8_t* q = rgb.data() + std::size_t(y) * std::size_t(width) * kRgbBytes;
        for (int x = 0; x < width; ++x, p += kRgbBytes, q += kRgbBytes) {
            q[0] = p[2];
            q[1] = p[1];
            q[2] = p[0];
        }
    }
    return rc::kOk;
}

// STI images: reading, the two page decoders and the sheet of all pages.
//
// The file layout and its field offsets are in StiLayout.h.
//
// Damaged files. Reads are cut to the file: a header shorter than 64 bytes
// is not an STI image (rc::kNotSti); a page-table entry that the file does not hold
// completely is not loaded, so the image opens with the pages really there;
// a DataLength reaching past the end of the file is cut to the bytes the file
// holds, and the record's DataLength says so. No buffer is larger than the
// file, and the pages' copies of their data together never exceed the data
// area by more than 256 MB (entries overlapping beyond that are refused
// with the platform's "Out of system resources"). Decoding never reads
// outside a page's data and writes only inside the page's own rectangle
// (clipped to the bitmap), so a broken page cannot scribble over its
// neighbours on the sheet.
#include "formats/Sti.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/Bytes.h"
#include "formats/FileIo.h"
#include "platform/Paths.h"
#include "platform/PlatformError.h"

namespace {

constexpr int kBytesPerPixel = 3;
constexpr int kTrueColorBytesPerPixel = 2;
constexpr std::size_t kColourTableEntries = 65536;
constexpr std::size_t kExtensionLength = 4;  // ".sti"
constexpr int kLineEntry = 255;
constexpr int kBackgroundEntry = 0;
// The widest page that fits a band of the sheet: 1 + width + 1 < kSheetWidth.
constexpr int kWidestBandPage = kSheetWidth - 3;

int NotNegative(int v) { return v < 0 ? 0 : v; }

std::string PageName(const std::string& base, int index, int count) {
    if (count == 1) return base + ".bmp";
    std::string digits = std::to_string(index);
    const char* zeros = index < 10 ? "00" : index < 100 ? "0" : "";
    return base + zeros + digits + ".bmp";
}

// Writes the runs of one page into the bitmap, within the clip rectangle
// [left, right) x [top, bottom) (already inside the bitmap).
class TPagePainter {
public:
    TPagePainter(TBitmap& bitmap, const std::array<std::uint8_t, kStiPaletteSize>& palette, int left, int top,
                 int right, int bottom)
        : bitmap_(bitmap), palette_(palette), left_(left), top_(top), right_(right), bottom_(bottom) {}

    // Paints `count` pixels of palette entry 0 at column c of row r.
    void Transparent(std::int64_t r, std::int64_t c, std::int64_t count) {
        std::uint8_t* row;
        std::int64_t from, to;
        if (!Span(r, c, count, row, from, to)) return;
        const std::uint8_t blue = palette_[2], green = palette_[1], red = palette_[0];
        for (std::uint8_t* p = row + from * kBytesPerPixel; from < to; ++from, p += kBytesPerPixel) {
            p[0] = blue;
            p[1] = green;
            p[2] = red;
        }
    }
    // Paints the palette entries `indices` from column c of row r on.
    void Literal(std::int64_t r, std::int64_t c, const std::uint8_t* indices, std::int64_t count) {
        std::uint8_t* row;
        std::int64_t from, to;
        if (!Span(r, c, count, row, from, to)) return;
        const std::uint8_t* v = indices + (from - c);
        for (std::uint8_t* p = row + from * kBytesPerPixel; from < to; ++from, p += kBytesPerPixel, ++v) {
            const std::uint8_t* e = palette_.data() + 3 * *v;
            p[0] = e[2];
            p[1] = e[1];
            p[2] = e[0];
        }
    }

private:
    // The visible columns [from, to) of a run and its row's address.
    bool Span(std::int64_t r, std::int64_t c, std::int64_t count, std::uint8_t*& row, std::int64_t& from,
              std::int64_t& to) {
        if (r < top_ || r >= bottom_) return false;
        from = std::max<std::int64_t>(c, left_);
        to = std::min<std::int64_t>(c + count, right_);
        if (from >= to) return false;
        if (r != rowIndex_) {
            rowIndex_ = r;
            rowAddress_ = bitmap_.ScanLine(static_cast<int>(r));
        }
        row = rowAddress_;
        return true;
    }

    TBitmap& bitmap_;
    const std::array<std::uint8_t, kStiPaletteSize>& palette_;
    const int left_, top_, right_, bottom_;
    std::int64_t rowIndex_ = -1;
    std::uint8_t* rowAddress_ = nullptr;
};

// One band of the sheet: pages [first, last) and the band's height.
struct TBand {
    int first;
    int last;
    int height;
};

}  // namespace

TSti::TSti() = default;

TSti::~TSti() { ClearPages(); }

int TSti::Open(std::string path, std::int32_t offset) { return Open(std::move(path), offset, kMaxStiPages); }

int TSti::Open(std::string path, std::int32_t offset, int pageLimit) {
    ClearPages();
    Refusal.clear();
    PaletteUsed = 256;
    FileName = std::move(path);
    BaseOffset = offset;

    TInFile file;
    if (!file.Open(FileName)) return rc::kCannotOpenSti;
    // A negative position lies before the file: nothing is there to read.
    const std::uint64_t base = offset < 0 ? file.Size() : static_cast<std::uint64_t>(offset);

    const std::vector<std::uint8_t> header = file.ReadAt(base, kStiHeaderSize);
    Header.fill(0);
    std::copy(header.begin(), header.end(), Header.begin());
    if (header.size() < kStiHeaderSize || std::memcmp(Header.data(), sti::kMagic, sti::kMagicSize) != 0)
        return rc::kNotSti;

    if (!IsTrueColor()) {
        const std::vector<std::uint8_t> palette = file.ReadAt(base + kStiPaletteOffset, kStiPaletteSize);
        Palette.fill(0);
        std::copy(palette.begin(), palette.end(), Palette.begin());
        TransparentColor = EntryColour(Palette, 0);
    }

    return LoadPages(file, pageLimit) == 0 ? CheckClaims() : rc::kFileNotFound;
}

void TSti::ClearPages() {
    for (int i = 0; i < Pages.Count(); ++i) delete Pages.Objects(i);
    Pages.Clear();
}

int TSti::LoadPages() {
    // Called on its own, LoadPages reads the file named by FileName.
    TInFile file;
    if (!file.Open(FileName)) return -1;
    return LoadPages(file, kMaxStiPages);
}

int TSti::LoadPages(TInFile& file, int pageLimit) {
    // The directory search for the file: on this system the name is stored
    // as given, so the path's last component is the found name.
    struct stat st {};
    if (stat(FileName.c_str(), &st) != 0) return -1;
    const std::string found = ExtractFileName(FileName);
    const std::string base =
        found.size() >= kExtensionLength ? found.substr(0, found.size() - kExtensionLength) : std::string();

    const std::uint64_t start = BaseOffset < 0 ? file.Size() : static_cast<std::uint64_t>(BaseOffset);

    if (IsTrueColor()) {
        const std::uint64_t words = static_cast<std::uint64_t>(NotNegative(PictureWidth())) *
                                    static_cast<std::uint64_t>(NotNegative(PictureHeight()));
        auto record = std::make_unique<TStiRecord>();
        record->Data = file.ReadAt(start + sti::kPictureWords, words * kTrueColorBytesPerPixel);
        Pages.Add(base + ".bmp", record.get());
        record.release();
        return 0;
    }

    const int count = PageCount();
    if (count <= 0) return 0;
    const std::uint64_t tableStart = start + kStiPageTableOffset;
    const std::uint64_t dataStart = tableStart + kStiPageEntrySize * static_cast<std::uint64_t>(count);
    const int wanted = std::clamp(pageLimit, 0, count);
    const std::vector<std::uint8_t> tableBytes =
        file.ReadAt(tableStart, kStiPageEntrySize * static_cast<std::uint64_t>(wanted));
    const TByteReader table(tableBytes);
    // Only entries the file holds completely are loaded.
    const int loaded =
        static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(wanted), table.Size() / kStiPageEntrySize));

    std::vector<std::unique_ptr<TStiRecord>> records;
    records.reserve(static_cast<std::size_t>(loaded));
    std::uint64_t dataEnd = 0;
    for (int i = 0; i < loaded; ++i) {
        auto record = std::make_unique<TStiRecord>();
        const std::uint64_t at = kStiPageEntrySize * static_cast<std::uint64_t>(i);
        table.U32(at + sti::kEntryDataOffset, record->DataOffset);
        table.U32(at + sti::kEntryDataLength, record->DataLength);
        table.S16(at + sti::kEntryOffsetX, record->OffsetX);
        table.S16(at + sti::kEntryOffsetY, record->OffsetY);
        table.S16(at + sti::kEntryHeight, record->Height);
        table.S16(at + sti::kEntryWidth, record->Width);
        dataEnd = std::max<std::uint64_t>(dataEnd, std::uint64_t(record->DataOffset) + record->DataLength);
        records.push_back(std::move(record));
    }

    // The data area in one read, cut to the file; each page takes its slice.
    const std::vector<std::uint8_t> area = file.ReadAt(dataStart, dataEnd);
    const TByteReader data(area);
    // Pages may share data, but a table whose pages overlap so much that
    // their copies would need far more memory than the file holds is refused
    // the way any allocation beyond the system's means is.
    std::uint64_t copies = 0;
    for (const auto& record : records) copies += data.Clip(record->DataOffset, record->DataLength).size();
    RequireMemory(copies, area.size() + kStiMaxSharedPageData);
    Pages.Reserve(static_cast<std::size_t>(loaded));
    for (int i = 0; i < loaded; ++i) {
        TStiRecord& record = *records[static_cast<std::size_t>(i)];
        const std::span<const std::uint8_t> slice = data.Clip(record.DataOffset, record.DataLength);
        record.Data.assign(slice.begin(), slice.end());
        record.DataLength = static_cast<std::uint32_t>(slice.size());
        Pages.Add(PageName(base, i, count), records[static_cast<std::size_t>(i)].get());
        records[static_cast<std::size_t>(i)].release();
    }
    return 0;
}

int TSti::RenderPage(int index, TBitmap& bitmap, int x, int y) {
    if (IsTrueColor()) return RenderTrueColor(bitmap);
    if (index < 0 || index >= Pages.Count()) return rc::kBadPageIndex;
    const TStiRecord& page = *Page(index);
    bitmap.SetPixelFormat(TPixelFormat::pf24bit);
    // Both sides at once: a tall page after a wide one must not pass through
    // a size of the old width and the new height, which may be beyond what a
    // bitmap can hold although the page itself is not.
    if (x == 0 && y == 0) bitmap.SetSize(NotNegative(page.Width), NotNegative(page.Height));
    DecodePage(page, bitmap, x, y, bitmap.Width());
    return rc::kOk;
}

void TSti::DecodePage(const TStiRecord& page, TBitmap& bitmap, int x, int y, int clipRight) const {
    const std::int64_t width = NotNegative(page.Width);
    const std::int64_t height = NotNegative(page.Height);
    const int left = static_cast<int>(std::max<std::int64_t>(x, 0));
    const int top = static_cast<int>(std::max<std::int64_t>(y, 0));
    const int right = static_cast<int>(std::min<std::int64_t>({std::int64_t(x) + width, bitmap.Width(), clipRight}));
    const int bottom = static_cast<int>(std::min<std::int64_t>(std::int64_t(y) + height, bitmap.Height()));
    if (left >= right || top >= bottom) return;
    TPagePainter paint(bitmap, Palette, left, top, right, bottom);

    const std::uint8_t* data = page.Data.data();
    const std::size_t length = std::min<std::size_t>(page.DataLength, page.Data.size());
    std::size_t p = 0;
    std::int64_t r = y;
    std::int64_t c = x;
    while (p < length) {
        const std::uint8_t b = data[p];
        std::size_t n;
        if (b & sti::kTransparentRun) {
            const int run = b - sti::kTransparentRun;
            paint.Transparent(r, c, run);
            c += run;
            ++p;
            if (p >= length) break;
            // Consecutive transparent runs stay on one row.
            if (data[p] & sti::kTransparentRun) continue;
            n = data[p];
            ++p;
        } else {
            n = b;
            ++p;
        }
        n = std::min(n, length - p);  // a run cut short by the end of the data
        paint.Literal(r, c, data + p, static_cast<std::int64_t>(n));
        c += static_cast<std::int64_t>(n);
        p += n;
        if (c - x >= width) {
            ++r;
            c = x;
        }
    }
}

int TSti::RenderTrueColor(TBitmap& bitmap) {
    if (Pages.Empty()) return rc::kBadPageIndex;
    const std::vector<std::uint8_t>& words = Page(0)->Data;
    const int width = NotNegative(PictureWidth());
    const int height = NotNegative(PictureHeight());
    bitmap.SetPixelFormat(TPixelFormat::pf24bit);
    bitmap.SetSize(width, height);  // at once, as for a page

    // Blue, green, red of every 16-bit word; each channel's five bits times 8.
    std::vector<std::uint8_t> table(kColourTableEntries * kBytesPerPixel);
    for (std::size_t v = 0; v < kColourTableEntries; ++v) {
        std::uint8_t* e = table.data() + v * kBytesPerPixel;
        e[0] = static_cast<std::uint8_t>((v & 31) * 8);
        e[1] = static_cast<std::uint8_t>(((v >> 6) & 31) * 8);
        e[2] = static_cast<std::uint8_t>((v >> 11) * 8);
    }

    const std::size_t available = words.size() / kTrueColorBytesPerPixel;
    std::size_t w = 0;
    for (int j = 0; j < height; ++j) {
        std::uint8_t* p = bitmap.ScanLine(j);
        for (int k = 0; k < width; ++k, ++w, p += kBytesPerPixel) {
            if (w >= available) {
                // The file ends inside the picture: the rest is black.
                std::memset(p, 0, static_cast<std::size_t>(width - k) * kBytesPerPixel);
                break;
            }
            const std::size_t v = LoadU16(words.data() + 2 * w);
            std::memcpy(p, table.data() + v * kBytesPerPixel, kBytesPerPixel);
        }
    }
    return rc::kOk;
}

int TSti::RenderPageByName(const std::string& name, TBitmap& bitmap, int x, int y) {
    const int index = Pages.IndexOfText(name);
    if (index < 0) return rc::kNoSuchPage;
    return RenderPage(index, bitmap, x, y);
}

// The sheet is laid out before anything is drawn, so the bitmap takes its
// final size once; the pixels are those of growing it band by band. A page
// wider than a band can hold gets a band of its own and is cut at the
// sheet's right edge: its columns 0 to 640 fill sheet columns 1 to 641 and
// its right line stands in column 642.
int TSti::RenderSheet(TBitmap& bitmap) {
    if (IsTrueColor()) return RenderTrueColor(bitmap);

    const int count = Pages.Count();
    std::vector<TBand> bands;
    std::int64_t sheetHeight = 1;
    for (int next = 0; next < count;) {
        TBand band{next, next, 0};
        int x = 1;
        while (next < count) {
            const TStiRecord& page = *Page(next);
            const int w = NotNegative(page.Width);
            if (x + w + 1 >= kSheetWidth) break;
            x += w + 1;
            band.height = std::max(band.height, NotNegative(page.Height));
            ++next;
        }
        if (next == band.first) {
            // Too wide for any band: alone in one.
            band.height = NotNegative(Page(next)->Height);
            ++next;
        }
        band.last = next;
        bands.push_back(band);
        sheetHeight += band.height + 1;
    }

    const std::uint32_t line = EntryColour(Palette, kLineEntry);
    const std::uint32_t background = EntryColour(Palette, kBackgroundEntry);
    bitmap.SetPixelFormat(TPixelFormat::pf24bit);
    // At most 32767 bands of 32768 rows: the height fits an int; the bitmap
    // refuses a size it cannot hold.
    bitmap.SetSize(kSheetWidth, static_cast<int>(sheetHeight));

    bitmap.SetPenColor(line);
    bitmap.MoveTo(0, 0);
    bitmap.LineTo(kSheetWidth, 0);
    int top = 1;
    for (const TBand& band : bands) {
        const int bandBottom = top + band.height;  // the row of the bottom line
        bitmap.SetBrushColor(background);
        bitmap.FillRect(0, top, kSheetWidth, bandBottom + 1);
        bitmap.MoveTo(0, top - 1);
        bitmap.LineTo(0, bandBottom);
        int x = 1;
        for (int k = band.first; k < band.last; ++k) {
            const TStiRecord& page = *Page(k);
            const int w = std::min(NotNegative(page.Width), kWidestBandPage + 1);
            const int h = NotNegative(page.Height);
            DecodePage(page, bitmap, x, top, x + w);
            bitmap.SetBrushColor(line);
            bitmap.FillRect(x, top + h, x + w, bandBottom);
            x += w + 1;
            bitmap.MoveTo(x - 1, top - 1);
            bitmap.LineTo(x - 1, bandBottom);
        }
        top = bandBottom + 1;
        bitmap.MoveTo(0, top - 1);
        bitmap.LineTo(kSheetWidth, top - 1);
    }
    return rc::kOk;
}

std::uint32_t TSti::DataSizeMirror() const { return FieldU32(Header, sti::kDataSizeMirror); }

std::uint32_t TSti::DataSize() const { return FieldU32(Header, sti::kDataSize); }

std::int16_t TSti::PictureHeight() const { return FieldS16(Header, sti::kPictureHeight); }

std::int16_t TSti::PictureWidth() const { return FieldS16(Header, sti::kPictureWidth); }

std::int16_t TSti::PageCount() const { return FieldS16(Header, sti::kPageCount); }

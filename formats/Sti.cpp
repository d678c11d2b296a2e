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

constexpr int kTrueColorBytesPerPixel = 2;
constexpr std::size_t kExtensionLength = 4;  // ".sti"
int NotNegative(int v) { return v < 0 ? 0 : v; }

std::string PageName(const std::string& base, int index, int count) {
    if (count == 1) return base + ".bmp";
    std::string digits = std::to_string(index);
    const char* zeros = index < 10 ? "00" : index < 100 ? "0" : "";
    return base + zeros + digits + ".bmp";
}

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

std::uint32_t TSti::DataSizeMirror() const { return FieldU32(Header, sti::kDataSizeMirror); }

std::uint32_t TSti::DataSize() const { return FieldU32(Header, sti::kDataSize); }

std::int16_t TSti::PictureHeight() const { return FieldS16(Header, sti::kPictureHeight); }

std::int16_t TSti::PictureWidth() const { return FieldS16(Header, sti::kPictureWidth); }

std::int16_t TSti::PageCount() const { return FieldS16(Header, sti::kPageCount); }

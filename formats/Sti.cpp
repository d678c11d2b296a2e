// STI images: reading the header, the palette and the pages (drawing them
// is TStiDecoder's, StiRender.cpp).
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

#include "formats/FileIo.h"
#include "formats/Limits.h"
#include "platform/Bytes.h"
#include "platform/Paths.h"
#include "platform/PlatformError.h"

namespace {

constexpr int kTrueColorBytesPerPixel = 2;
constexpr std::size_t kExtensionLength = 4;  // ".sti"
int NotNegative(int v) { return v < 0 ? 0 : v; }

}  // namespace

TSti::TSti() = default;

TSti::~TSti() { ClearPages(); }

TResult TSti::Open(std::string path, std::int32_t offset) { return Open(std::move(path), offset, kMaxStiPages); }

TResult TSti::Open(std::string path, std::int32_t offset, int pageLimit, bool recover) {
    TInFile file;
    // (The journal's lookups are for files of their own: a library is never
    // written in place.)
    if (!file.Open(path, recover && offset <= 0)) {
        Forget(std::move(path), offset);
        return rc::kCannotOpenSti;
    }
    // A reader that only looks has found the file by opening it: the search
    // for its name again is spared too.
    return OpenFrom(file, std::move(path), offset, pageLimit, !recover);
}

TResult TSti::Open(const TSharedFile& shared, std::string path, std::int32_t offset, int pageLimit) {
    TInFile file;
    file.View(shared);
    return OpenFrom(file, std::move(path), offset, pageLimit, true);
}

void TSti::Forget(std::string path, std::int32_t offset) {
    ClearPages();
    PaletteUsed = 256;
    FileName = std::move(path);
    BaseOffset = offset;
}

TResult TSti::OpenFrom(TInFile& file, std::string path, std::int32_t offset, int pageLimit, bool opened) {
    Forget(std::move(path), offset);

    // A negative position lies before the file: nothing is there to read.
    const std::uint64_t base = offset < 0 ? file.Size() : static_cast<std::uint64_t>(offset);

    const std::vector<std::uint8_t> header = file.ReadAt(base, kStiHeaderSize);
    Header.fill(0);
    std::copy(header.begin(), header.end(), Header.begin());
    if (file.Failed()) return ReadFailed(file);
    if (header.size() < kStiHeaderSize || std::memcmp(Header.data(), sti::kMagic, sti::kMagicSize) != 0)
        return rc::kNotSti;

    // A file of its own whose pages are all wanted is read in one go; the
    // pages then view their data in that one copy. (Inside a library only
    // the image's parts are read.)
    std::span<const std::uint8_t> whole;
    if (base == 0 && !IsTrueColor() && pageLimit >= PageCount()) {
        auto bytes = std::make_unique_for_overwrite<std::uint8_t[]>(static_cast<std::size_t>(file.Size()));
        whole = std::span<const std::uint8_t>(bytes.get(), file.ReadInto(0, file.Size(), bytes.get()));
        bytes_.push_back(std::move(bytes));
    }

    if (!IsTrueColor()) {
        Palette.fill(0);
        if (!whole.empty()) {
            const TByteReader all(whole);
            const std::span<const std::uint8_t> palette = all.Clip(kStiPaletteOffset, kStiPaletteSize);
            std::copy(palette.begin(), palette.end(), Palette.begin());
        } else {
            const std::vector<std::uint8_t> palette = file.ReadAt(base + kStiPaletteOffset, kStiPaletteSize);
            std::copy(palette.begin(), palette.end(), Palette.begin());
        }
        TransparentColor = EntryColour(Palette, 0);
    }

    const TResult loaded = LoadPages(file, pageLimit, whole, opened);
    if (file.Failed()) return ReadFailed(file);
    if (!loaded.Ok()) return loaded;
    // The records go with the pages; an open of part of the pages reads none.
    if (pageLimit >= PageCount()) LoadRecords(file, base, whole);
    if (file.Failed()) return ReadFailed(file);
    return CheckClaims();
}

TResult TSti::ReadFailed(const TInFile& file) {
    // Bytes that did not come from the file are no image: nothing of them is
    // kept, and an edit cannot write them back.
    ClearPages();
    Header.fill(0);
    return {rc::kCannotOpenSti, file.ReadError()};
}

void TSti::ClearPages() {
    names_.Clear();
    pages_.clear();
    bytes_.clear();
    records_ = TStiRecords::kNone;
    recordsProblem_.clear();
}

TResult TSti::LoadPages() {
    // Called on its own, LoadPages reads the file named by FileName.
    TInFile file;
    if (!file.Open(FileName)) return rc::kFileNotFound;
    TResult loaded = LoadPages(file, kMaxStiPages);
    return file.Failed() ? ReadFailed(file) : loaded;
}

TResult TSti::LoadPages(TInFile& file, int pageLimit, std::span<const std::uint8_t> whole, bool opened) {
    overclaim_ = -1;
    // The directory search for the file: on this system the name is stored
    // as given, so the path's last component is the found name.
    struct stat st {};
    if (!opened && stat(FileName.c_str(), &st) != 0) return rc::kFileNotFound;
    const std::string found = ExtractFileName(FileName);
    const std::string base =
        found.size() >= kExtensionLength ? found.substr(0, found.size() - kExtensionLength) : std::string();

    const std::uint64_t start = BaseOffset < 0 ? file.Size() : static_cast<std::uint64_t>(BaseOffset);

    if (IsTrueColor()) {
        const std::uint64_t words = static_cast<std::uint64_t>(NotNegative(PictureWidth())) *
                                    static_cast<std::uint64_t>(NotNegative(PictureHeight()));
        TStiRecord& picture = pages_.emplace_back();
        picture.Data = file.ReadAt(start + sti::kPictureWords, words * kTrueColorBytesPerPixel);
        names_.Add(base + ".bmp");
        return rc::kOk;
    }

    const int count = PageCount();
    if (count <= 0) return rc::kOk;
    const std::uint64_t tableStart = start + kStiPageTableOffset;
    const std::uint64_t dataStart = tableStart + kStiPageEntrySize * static_cast<std::uint64_t>(count);
    const int wanted = std::clamp(pageLimit, 0, count);
    // The table and the data area: parts of the whole file when it has been
    // read, else read here (the data area into the copy the pages view).
    const TByteReader all(whole);
    std::vector<std::uint8_t> tableBytes;
    if (whole.empty()) tableBytes = file.ReadAt(tableStart, kStiPageEntrySize * static_cast<std::uint64_t>(wanted));
    const TByteReader table(whole.empty()
                                ? std::span<const std::uint8_t>(tableBytes)
                                : all.Clip(tableStart, kStiPageEntrySize * static_cast<std::uint64_t>(wanted)));
    // Only entries the file holds completely are loaded.
    const int loaded =
        static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(wanted), table.Size() / kStiPageEntrySize));

    // Each page views its slice of the data area, cut to the file; the first
    // page claiming more pixels than its data can describe is noted for
    // CheckClaims. With the whole file read, a page gets its slice as its
    // entry is read (the file's bytes past the data area start are the
    // area's, cut to the file); else once the area has been read.
    const std::size_t first = pages_.size();
    pages_.reserve(first + static_cast<std::size_t>(loaded));
    std::uint64_t copies = 0;
    auto view = [&](TStiRecord& record, const TByteReader& data, std::size_t i) {
        const std::span<const std::uint8_t> slice = data.Clip(record.DataOffset, record.DataLength);
        record.Data = TPageBytes::View(slice);
        record.MissingLength = record.DataLength - static_cast<std::uint32_t>(slice.size());
        record.DataLength = static_cast<std::uint32_t>(slice.size());
        copies += slice.size();
        if (overclaim_ < 0 &&
            limits::ClaimTooLarge(std::int64_t(NotNegative(int(record.Width))) * NotNegative(int(record.Height)),
                                  limits::IndexedPixelsOf(record.DataLength)))
            overclaim_ = static_cast<int>(first + i);
    };
    const TByteReader rest(all.Clip(dataStart, whole.size()));
    std::uint64_t dataEnd = 0;
    for (int i = 0; i < loaded; ++i) {
        // Entries below `loaded` lie wholly inside the table's bytes.
        const std::uint8_t* e = table.Bytes().data() + kStiPageEntrySize * static_cast<std::size_t>(i);
        TStiRecord& record = pages_.emplace_back(LoadU32(e + sti::kEntryDataOffset), LoadU32(e + sti::kEntryDataLength),
                                                 static_cast<std::int16_t>(LoadU16(e + sti::kEntryOffsetX)),
                                                 static_cast<std::int16_t>(LoadU16(e + sti::kEntryOffsetY)),
                                                 LoadU16(e + sti::kEntryHeight), LoadU16(e + sti::kEntryWidth));
        dataEnd = std::max<std::uint64_t>(dataEnd, std::uint64_t(record.DataOffset) + record.DataLength);
        if (!whole.empty()) view(record, rest, static_cast<std::size_t>(i));
    }
    std::span<const std::uint8_t> area = all.Clip(dataStart, dataEnd);
    if (whole.empty()) {
        const std::uint64_t length = dataStart < file.Size() ? std::min(dataEnd, file.Size() - dataStart) : 0;
        auto bytes = std::make_unique_for_overwrite<std::uint8_t[]>(static_cast<std::size_t>(length));
        area = std::span<const std::uint8_t>(bytes.get(), file.ReadInto(dataStart, length, bytes.get()));
        bytes_.push_back(std::move(bytes));
        const TByteReader data(area);
        for (std::size_t i = first; i < pages_.size(); ++i) view(pages_[i], data, i - first);
    }
    // Pages may share data, but a table whose pages overlap so much that
    // copies of their data would need far more memory than the file holds is
    // refused the way any allocation beyond the system's means is.
    if (copies > area.size() + kStiMaxSharedPageData) {
        pages_.resize(first);
        RequireMemory(copies, area.size() + kStiMaxSharedPageData);
    }
    // Names are made when asked for, from the page's place in the table.
    names_.SetKeyNamer([base, count](std::uint32_t index, std::string& out) {
        out += base;
        if (count != 1) {
            if (index < 10)
                out += "00";
            else if (index < 100)
                out += "0";
            out += std::to_string(index);
        }
        out += ".bmp";
    });
    names_.AddKeyed(static_cast<std::uint32_t>(pages_.size() - first));
    return rc::kOk;
}

std::uint32_t TSti::DataSizeMirror() const { return FieldU32(Header, sti::kDataSizeMirror); }

std::uint32_t TSti::DataSize() const { return FieldU32(Header, sti::kDataSize); }

std::int16_t TSti::PictureHeight() const { return FieldS16(Header, sti::kPictureHeight); }

std::int16_t TSti::PictureWidth() const { return FieldS16(Header, sti::kPictureWidth); }

std::int16_t TSti::PageCount() const { return FieldS16(Header, sti::kPageCount); }

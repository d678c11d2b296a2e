// The block of per-page records that the game's animation and tile images
// carry after the page data (StiLayout.h has its layout): reading it with
// the pages, and each page's record in fields.
//
// Open takes the block only when it is exactly 16 bytes a page and the file
// holds all of it; each page then keeps its record in its TStiRecord, so
// that the record goes wherever the page goes (replaced, deleted, written).
// Any other size, or a block the file cuts short, leaves the image as any
// image without records but marks it kMismatch: writing it back would give
// the game a file whose block no longer belongs to its pages, so Save and
// Write refuse it.
#include <algorithm>

#include "formats/FileIo.h"
#include "formats/Sti.h"
#include "platform/Bytes.h"

TStiPageRecord TStiPageRecord::FromBytes(const std::array<std::uint8_t, sti::kRecordSize>& bytes) {
    TStiPageRecord r;
    r.Bytes = bytes;
    r.WallOrientation = bytes[sti::kRecordWallOrientation];
    r.NumberOfTiles = bytes[sti::kRecordNumberOfTiles];
    r.TileLocationIndex = LoadU16(bytes.data() + sti::kRecordTileLocation);
    r.CurrentFrame = bytes[sti::kRecordCurrentFrame];
    r.NumberOfFrames = bytes[sti::kRecordNumberOfFrames];
    r.Flags = bytes[sti::kRecordFlags];
    return r;
}

std::array<std::uint8_t, sti::kRecordSize> TStiPageRecord::ToBytes() const {
    std::array<std::uint8_t, sti::kRecordSize> bytes = Bytes;
    bytes[sti::kRecordWallOrientation] = WallOrientation;
    bytes[sti::kRecordNumberOfTiles] = NumberOfTiles;
    PutU16(bytes.data() + sti::kRecordTileLocation, TileLocationIndex);
    bytes[sti::kRecordCurrentFrame] = CurrentFrame;
    bytes[sti::kRecordNumberOfFrames] = NumberOfFrames;
    bytes[sti::kRecordFlags] = Flags;
    return bytes;
}

TStiPageRecord TSti::PageRecord(int index) const {
    if (index < 0 || index >= names_.Count()) return {};
    return TStiPageRecord::FromBytes(Page(index)->RecordBytes);
}

std::vector<TStiPageRecord> TSti::PageRecords() const {
    std::vector<TStiPageRecord> records;
    if (!HasPageRecords()) return records;
    records.reserve(pages_.size());
    for (int i = 0; i < names_.Count(); ++i) records.push_back(PageRecord(i));
    return records;
}

TResult TSti::RecordsCheck() const {
    if (records_ == TStiRecords::kMismatch) return {rc::kRecordsMismatch, recordsProblem_};
    return rc::kOk;
}

void TSti::LoadRecords(TInFile& file, std::uint64_t start, std::span<const std::uint8_t> whole) {
    records_ = TStiRecords::kNone;
    recordsProblem_.clear();
    const std::uint32_t size = FieldU32(Header, sti::kRecordsSize);
    if (IsTrueColor() || size == 0) return;
    const std::uint64_t count = static_cast<std::uint64_t>(std::max<int>(PageCount(), 0));
    const std::uint64_t wanted = sti::kRecordSize * count;
    records_ = TStiRecords::kMismatch;
    if (size != wanted || static_cast<std::uint64_t>(names_.Count()) != count) {
        recordsProblem_ = "the header gives the block of per-page records " + std::to_string(size) + " bytes, but " +
                          std::to_string(count) + " pages need 16 x " + std::to_string(count) + " = " +
                          std::to_string(wanted);
        if (static_cast<std::uint64_t>(names_.Count()) != count)
            recordsProblem_ += " (and the file holds " + std::to_string(names_.Count()) + " of the pages' entries)";
        return;
    }
    const std::uint64_t at =
        start + kStiPageTableOffset + kStiPageEntrySize * count + static_cast<std::uint64_t>(DataSize());
    std::vector<std::uint8_t> read;
    std::span<const std::uint8_t> block;
    if (!whole.empty()) {
        block = TByteReader(whole).Clip(at, wanted);
    } else {
        read = file.ReadAt(at, wanted);
        block = read;
    }
    if (block.size() != wanted) {
        recordsProblem_ = "the block of per-page records is cut short: the file holds " + std::to_string(block.size()) +
                          " of its " + std::to_string(wanted) + " bytes";
        return;
    }
    for (int i = 0; i < names_.Count(); ++i)
        std::copy_n(block.begin() + static_cast<std::ptrdiff_t>(sti::kRecordSize * static_cast<std::size_t>(i)),
                    sti::kRecordSize, pages_[static_cast<std::size_t>(i)].RecordBytes.begin());
    records_ = TStiRecords::kKept;
}

// The block of per-page records of animation and tile images: read with the
// pages, kept through every edit, refused when it does not match, carried in
// the pages' PNGs.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "formats/Sti.h"
#include "formats/StiDecoder.h"
#include "formats/StiEditor.h"
#include "formats/StiExporter.h"
#include "platform/Png.h"
#include "sti_support.h"
#include "support/Fixtures.h"

namespace {

using fx::Bytes;
using TRecord = std::array<std::uint8_t, 16>;

// Offset of the records block: a fixed 832 bytes, then 16 bytes for each page, then the pixel
// data. Four pages with 100 bytes of data put it at 832 + 64 + 100 = 996.
constexpr std::size_t kRecordsAt(std::size_t pages, std::size_t data) { return 832 + 16 * pages + data; }

// Goes back to the raw 16 bytes, so a comparison covers the bytes that no field names as well. The
// result is empty when the image keeps no records.
std::vector<TRecord> RecordsOf(const TSti& sti) {
    std::vector<TRecord> out;
    for (const TStiPageRecord& r : sti.PageRecords()) out.push_back(r.ToBytes());
    return out;
}

// The records that stitest::Animation() is expected to carry, in page order, so the two have to
// change together. The arguments are the frame count, the flags, the tile location index, the wall
// orientation and a value that lands in byte 10, one of the unused bytes.
std::vector<TRecord> AnimationRecords() {
    return {stitest::Record(2, 1, 0, 0, 0xA1), stitest::Record(0, 2, 0, 0, 0xA2),
            stitest::Record(2, 3, 0x1234, 5, 0xA3), stitest::Record(0, 4, 0, 6, 0xA4)};
}

// The records block a file ends with, and the size its header gives it.
struct TBlock {
    // Kept apart from the records found, so that a header which disagrees with the bytes behind it
    // shows up in a test.
    std::uint32_t claimed;
    std::vector<TRecord> records;
};
// Reads the raw bytes and not a TSti, so a fault shared by the reader and the writer cannot hide
// here. The caller gives the page count, and the file must hold at least the 52 bytes indexed
// below.
TBlock BlockOf(const Bytes& file, std::size_t pages) {
    // Both sizes are little-endian: bytes 64, 0, 0, 0 at 48 claim 64 bytes, which is four records.
    TBlock b{static_cast<std::uint32_t>(file[48] | file[49] << 8 | file[50] << 16 | file[51] << 24), {}};
    std::size_t data = static_cast<std::size_t>(file[8] | file[9] << 8 | file[10] << 16 | file[11] << 24);
    // Takes whole records only. A tail of 27 bytes gives one record and drops 11 bytes, and an
    // offset at or past the end gives none.
    for (std::size_t at = kRecordsAt(pages, data); at + 16 <= file.size(); at += 16) {
        TRecord r;
        std::copy_n(file.begin() + static_cast<std::ptrdiff_t>(at), 16, r.begin());
        b.records.push_back(r);
    }
    return b;
}

TEST(StiRecords, OpenGivesEachPageItsRecordInFields) {
    fx::TempDir dir;
    TSti sti;
    stitest::OpenBytes(sti, dir, "anim.sti", stitest::Animation());
    // Checked first, because an image in any other state has no records to index below.
    ASSERT_EQ(sti.Records(), TStiRecords::kKept);
    EXPECT_TRUE(sti.RecordsCheck().detail.empty());
    const std::vector<TStiPageRecord> records = sti.PageRecords();
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[0].NumberOfFrames, 2);
    EXPECT_EQ(records[1].NumberOfFrames, 0);
    EXPECT_EQ(records[2].NumberOfFrames, 2);
    EXPECT_EQ(records[2].Flags, 3);
    EXPECT_EQ(records[2].TileLocationIndex, 0x1234);
    // The 1 is not among the values passed for this record, so it comes from the record builder
    // itself.
    EXPECT_EQ(records[2].NumberOfTiles, 1);
    EXPECT_EQ(records[2].WallOrientation, 5);
    EXPECT_EQ(records[3].Bytes[10], 0xA4) << "unused bytes are kept as stored";
    // The fields above are samples; this compares all 64 bytes.
    EXPECT_EQ(RecordsOf(sti), AnimationRecords());
}

TEST(StiRecords, AnImageWithoutTheBlockHasNoneAndWritesNone) {
    fx::TempDir dir;
    const Bytes plain = stitest::Build({stitest::PatternPage(3, 2), stitest::PatternPage(2, 2)});
    TSti sti;
    stitest::OpenBytes(sti, dir, "plain.sti", plain);
    EXPECT_EQ(sti.Records(), TStiRecords::kNone);
    EXPECT_TRUE(sti.PageRecords().empty());
    // A real edit comes before the save, so the file is written from changed pages. It must then
    // equal a file built from the first page alone.
    ASSERT_EQ(TStiEditor(sti).DeletePage("plain001.bmp"), rc::kOk);
    ASSERT_EQ(TStiEditor(sti).Save(std::string()), rc::kOk);
    const Bytes saved = fx::ReadFile(dir / "plain.sti");
    EXPECT_EQ(saved, stitest::Build({stitest::PatternPage(3, 2)})) << "no block, header bytes 48-51 stay 0";
}

// Each edit keeps the block in step with the pages.
TEST(StiRecords, EditsKeepEachPagesRecordWithItsPage) {
    fx::TempDir dir;
    const std::vector<TRecord> r = AnimationRecords();
    struct TCase {
        const char* name;
        // A plain function pointer, so the lambdas capture nothing. A failed ASSERT inside one
        // leaves only that lambda, and the loop still goes on to save and compare.
        void (*edit)(TSti&);
        // The records expected after the save, in page order. Its length is also the page count
        // that BlockOf needs to find the block.
        std::vector<TRecord> want;
    };
    const std::vector<TCase> cases = {
        {"DeleteTakesTheRecordAlong",
         [](TSti& s) { ASSERT_EQ(TStiEditor(s).DeletePage("anim001.bmp"), rc::kOk); },
         {r[0], r[2], r[3]}},
        {"NewPageGetsZeros",
         [](TSti& s) {
             const std::vector<std::uint8_t> indices = {1, 2};
             // Two pixels in one row make a fifth page, which has no earlier record to keep, so
             // sixteen zero bytes are expected for it.
             ASSERT_EQ(TStiEditor(s).AddIndexedPage(indices, 2, 1, "", 0, 0), rc::kOk);
         },
         {r[0], r[1], r[2], r[3], TRecord{}}},
        {"ReplacedPageKeepsItsRecord",
         [](TSti& s) {
             const std::vector<std::uint8_t> indices = {7, 7, 7};
             // Naming an existing page puts new pixels, size and offsets in its place. The page
             // count stays at four and r[2] must survive.
             ASSERT_EQ(TStiEditor(s).AddIndexedPage(indices, 3, 1, "anim002.bmp", 9, 9), rc::kOk);
         },
         {r[0], r[1], r[2], r[3]}},
        {"GivenRecordReplacesThePagesOwn",
         [](TSti& s) {
             const TStiPageRecord given = TStiPageRecord::FromBytes(stitest::Record(9, 9));
             // Sets the record of page 1 alone; its pixels and the other three records stay as
             // they were.
             TStiEditor(s).SetPageRecord(1, given);
         },
         {r[0], stitest::Record(9, 9), r[2], r[3]}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TSti sti;
        // Writes the four-page file anew for each case, so no case builds on the edit before it.
        stitest::OpenBytes(sti, dir, "anim.sti", stitest::Animation());
        c.edit(sti);
        ASSERT_EQ(TStiEditor(sti).Save(std::string()), rc::kOk);
        const Bytes saved = fx::ReadFile(dir / "anim.sti");
        const TBlock block = BlockOf(saved, c.want.size());
        // The claimed size must follow the page count: 48 after the deletion, 80 after the added
        // page, 64 in the other two cases.
        EXPECT_EQ(block.claimed, 16 * c.want.size());
        EXPECT_EQ(block.records, c.want);
        TSti again;
        // The raw bytes are right by now; opening the file again shows that the reader accepts the
        // block as matching its pages.
        ASSERT_EQ(again.Open(dir / "anim.sti", 0), rc::kOk);
        EXPECT_EQ(again.Records(), TStiRecords::kKept);
        EXPECT_EQ(RecordsOf(again), c.want);
    }
}

TEST(StiRecords, OpenAndSaveLeaveTheFileByteForByte) {
    fx::TempDir dir;
    TSti sti;
    stitest::OpenBytes(sti, dir, "anim.sti", stitest::Animation());
    ASSERT_EQ(TStiEditor(sti).Save(std::string()), rc::kOk);
    EXPECT_EQ(fx::ReadFile(dir / "anim.sti"), stitest::Animation());
}

// A block the pages do not own: shown as any image, every write refused,
// the file unchanged.
TEST(StiRecords, ABlockThatDoesNotMatchRefusesEveryWrite) {
    const Bytes pages = stitest::Build({stitest::PatternPage(3, 2), stitest::PatternPage(4, 2)});
    const std::vector<TRecord> two = {stitest::Record(2), stitest::Record(0)};
    // The header still claims 32 bytes, but only 32 - 5 = 27 are left in the file.
    Bytes cut = stitest::WithRecords(pages, two);
    cut.resize(cut.size() - 5);
    struct TCase {
        const char* name;
        Bytes file;
        // A part of the detail text. It is looked up with find, so the words around it may change,
        // but the numbers must stay.
        const char* problem;
    };
    // Two pages need 32 bytes. A third argument to WithRecords sets the claimed size apart from
    // the records given; without it the size follows the records, so one record claims 16.
    const std::vector<TCase> cases = {
        {"NotSixteenAPage", stitest::WithRecords(pages, two, 30), "30 bytes, but 2 pages need 16 x 2 = 32"},
        {"ClaimedButAbsent", stitest::WithRecords(pages, {}, 32), "holds 0 of its 32 bytes"},
        {"CutShort", cut, "holds 27 of its 32 bytes"},
        {"OneRecordForTwoPages", stitest::WithRecords(pages, {stitest::Record(2)}), "16 bytes, but 2 pages need"},
    };
    fx::TempDir dir;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TSti sti;
        stitest::OpenBytes(sti, dir, "bad.sti", c.file);
        EXPECT_EQ(sti.Records(), TStiRecords::kMismatch);
        EXPECT_NE(sti.RecordsCheck().detail.find(c.problem), std::string::npos) << sti.RecordsCheck().detail;
        EXPECT_EQ(sti.Pages().Count(), 2) << "the pages show as ever";
        EXPECT_TRUE(sti.PageRecords().empty());
        TBitmap page;
        // A mismatch concerns the block only, so the pixels of the last page must still decode.
        EXPECT_EQ(TStiDecoder(sti).RenderPage(1, page, 0, 0), rc::kOk);
        // One edit of the open file and one write to a new path. The checks below then show that
        // neither left a trace on disk.
        EXPECT_EQ(TStiEditor(sti).Delete(TNameList{"bad001.bmp"}), rc::kRecordsMismatch);
        EXPECT_EQ(TStiEditor(sti).Write(dir / "copy.sti"), rc::kRecordsMismatch);
        EXPECT_EQ(fx::ReadFile(dir / "bad.sti"), c.file);
        EXPECT_FALSE(std::filesystem::exists(dir / "copy.sti"));
    }
}

// A thumbnail opens the first page alone: it reads no records and writes
// nothing, so it needs none.
TEST(StiRecords, OpeningPartOfThePagesReadsNoRecords) {
    fx::TempDir dir;
    TSti sti;
    fx::WriteFile(dir / "anim.sti", stitest::Animation());
    // The last argument limits the opening to one page. The file does hold a block, so kNone here
    // means that it was not read.
    ASSERT_EQ(sti.Open(dir / "anim.sti", 0, 1), rc::kOk);
    EXPECT_EQ(sti.Records(), TStiRecords::kNone);
}

// extract --png then add -m of every page gives the file back byte for
// byte, block included; a PNG without the chunk (a paint program dropped
// it) leaves the page its own record, one with another record gives it.
TEST(StiRecords, PagePngsCarryTheirRecords) {
    fx::TempDir dir;
    const std::string path = dir / "anim.sti";
    fx::WriteFile(path, stitest::Animation());
    TSti sti;
    ASSERT_EQ(sti.Open(path, 0), rc::kOk);
    std::filesystem::create_directory(dir / "png");
    // The exporter gets page names without a folder, and its files are looked for in png below, so
    // the working directory must be set before the export. It holds for the whole process.
    std::filesystem::current_path(dir / "png");
    TNameList names;
    for (int i = 0; i < sti.Pages().Count(); ++i) names.Add(sti.Pages()[i]);
    ASSERT_EQ(TStiExporter(sti).ExtractPng(names), rc::kOk);
    const TPngImage first = LoadPngFile(dir / "png/anim000.png");
    ASSERT_TRUE(first.HasPageRecord);
    EXPECT_EQ(first.PageRecord, AnimationRecords()[0]);

    TNameList pngs;
    for (int i = 0; i < 4; ++i) pngs.Add(dir / ("png/anim00" + std::to_string(i) + ".png"));
    TAddOptions byName;
    // Matches each picture to a page by its file name: anim001.png replaces anim001.bmp. The page
    // count therefore stays at four.
    byName.byName = true;
    ASSERT_EQ(TStiEditor(sti).AddPictures(pngs, byName), rc::kOk);
    EXPECT_EQ(fx::ReadFile(path), stitest::Animation());

    // Page 1 without its chunk, page 2 with another record.
    std::vector<std::uint8_t> indices;
    // The PNGs below are made from the pages' own pixels, so the record is what changes. Their
    // sizes, 4 x 3 and 5 x 2, are written by hand and must match pages 1 and 2 of the animation.
    ASSERT_EQ(TStiDecoder(sti).PageIndices(1, indices), rc::kOk);
    const TPngOffset offset{sti.Page(1)->OffsetX, sti.Page(1)->OffsetY};
    SavePngFile(dir / "png/anim001.png", EncodePalettePng(4, 3, indices, sti.Palette, &offset));
    ASSERT_EQ(TStiDecoder(sti).PageIndices(2, indices), rc::kOk);
    const TRecord other = stitest::Record(7, 7, 7, 7, 7);
    // Carries a record but no offsets, the reverse of page 1 above, so each kind of chunk is seen
    // to be optional by itself.
    SavePngFile(dir / "png/anim002.png", EncodePalettePng(5, 2, indices, sti.Palette, nullptr, &other));
    // All four pictures go in again. Pages 0 and 3 still have their exported files, so only the
    // record of page 2 may differ afterwards.
    ASSERT_EQ(TStiEditor(sti).AddPictures(pngs, byName), rc::kOk);
    std::vector<TRecord> want = AnimationRecords();
    want[2] = other;
    TSti again;
    ASSERT_EQ(again.Open(path, 0), rc::kOk);
    EXPECT_EQ(RecordsOf(again), want);
    EXPECT_EQ(again.Page(2)->OffsetX, -3) << "no grAb: the page keeps its offsets";
}

// An image without the block takes no record from a picture: its file
// stays a file without one.
TEST(StiRecords, APictureRecordGivesNoBlockToAnImageWithout) {
    fx::TempDir dir;
    TSti sti;
    stitest::OpenBytes(sti, dir, "plain.sti", stitest::Build({stitest::PatternPage(3, 2)}));
    const TRecord record = stitest::Record(3);
    const std::vector<std::uint8_t> indices = {1, 2, 3};
    // The picture does carry a record, so the absence of a block below is not for want of one to
    // take.
    SavePngFile(dir / "p.png", EncodePalettePng(3, 1, indices, sti.Palette, nullptr, &record));
    TAddOptions options;
    ASSERT_EQ(TStiEditor(sti).AddPictures(TNameList{dir / "p.png"}, options), rc::kOk);
    EXPECT_EQ(sti.Records(), TStiRecords::kNone);
    TSti again;
    ASSERT_EQ(again.Open(dir / "plain.sti", 0), rc::kOk);
    EXPECT_EQ(again.Records(), TStiRecords::kNone);
    // Byte 48 is the lowest byte of the block size; a block for this image's one or two pages
    // would put 16 or 32 here.
    EXPECT_EQ(again.Header[48], 0);
}

}  // namespace

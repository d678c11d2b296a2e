// TSlf: opening libraries (sound and hostile), extracting entries, the listing.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "formats/Slf.h"
#include "support/Fixtures.h"

namespace {

using fx::Bytes;

// Copies the shown names out in index order, so one vector comparison checks their number, order
// and text together.
std::vector<std::string> Names(const TSlf& slf) {
    std::vector<std::string> out;
    for (int i = 0; i < slf.Entries.Count(); ++i) out.push_back(slf.Entries[i]);
    return out;
}

// Byte i is seed + 7 * i modulo 256, so Filled(3, 250) gives 250, 1, 8. The pattern takes 256
// bytes to repeat, and different seeds start it at different values, so mixed-up entries show in a
// comparison.
Bytes Filled(std::size_t n, std::uint8_t seed) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(seed + i * 7);
    return b;
}

// Offset of index entry i in a library built by fx::Slf with `count` entries.
std::size_t IndexAt(const Bytes& lib, std::size_t count, std::size_t i) { return lib.size() - (count - i) * 280; }

// The line printf("%-50s%-10u\n") makes, as the reference for the listing.
// A name that fills its column is followed by a space before the size.
std::string PrintfRow(const std::string& name, std::uint32_t length) {
    // snprintf cuts the row at 399 characters. A long name takes a space, ten columns and a
    // newline besides itself, so the reference row is whole for names of up to 387 characters.
    char buf[400];
    // The 50 in the format is a least width and cuts nothing. A name of 49 characters gets one
    // space of padding, while one of 50 would run straight into the number without the space added
    // here.
    std::snprintf(buf, sizeof buf, "%-50s%-10" PRIu32 "\n", (name.size() >= 50 ? name + " " : name).c_str(), length);
    return buf;
}

const std::string kRule = std::string(79, '-') + "\n";
// "Name" and 46 spaces make 50 characters, so "Size" starts where the padded names of the rows
// end.
const std::string kHeading = "Name" + std::string(46, ' ') + "Size\n";

// --- Open --------------------------------------------------------------------

struct OpenCase {
    // Also becomes the last part of the test's name, so it must be unique in the table and hold
    // only letters, digits and underscores, as GoogleTest demands.
    const char* label;
    Bytes bytes;
    // The expected names in index order, with the library path already put in front.
    std::vector<std::string> names;
};

// GoogleTest prints the parameter of a failing test through this operator. Without it the struct
// would appear as a dump of its raw bytes.
std::ostream& operator<<(std::ostream& os, const OpenCase& c) { return os << c.label; }

// The count goes into the header while the index keeps its three records. The data is 3 bytes and
// the index 840, so 843 bytes follow the header. A count of 5 would need 1,400 bytes, more than
// the whole file of 1,375, and the expected result is then the three records that fit after the
// header.
Bytes ShortEntries(std::int32_t count) {
    return fx::Slf("", {{"a.sti", {1, 2}}, {"b.sti", {3}}, {"c.txt", {}}}, count);
}

std::vector<OpenCase> OpenCases() {
    std::string longName(300, 'n');  // fills the 256-byte field without a zero
    std::string longPath(300, 'p');
    Bytes headerOnlyCount(520, 0);
    // The count field at 512 to 515 lies inside the 520 bytes, so this file claims three entries
    // although its header breaks off 12 bytes early.
    fx::Put32(headerOnlyCount, 512, 3);
    // 1,092 bytes holding a 3-entry index of 840 bytes: entry 0 starts at
    // byte 252, inside the header (its EntryLength is the count field).
    Bytes overlapping(1092, 0);
    fx::Put32(overlapping, 512, 3);
    // The records start at 252, 532 and 812, 280 bytes apart, and the zero after each letter ends
    // its name. Bytes 256 to 511 stay zero, so the library path is empty and the names come out
    // bare.
    overlapping[252] = 'a';
    overlapping[532] = 'b';
    overlapping[812] = 'c';
    return {
        {"LibraryPathPrefixesEveryName",
         fx::Slf("tiles\\", {{"grass.sti", {1}}, {"sub\\rock.STI", {2}}}),
         {"tiles\\grass.sti", "tiles\\sub\\rock.STI"}},
        {"NoLibraryPathGivesBareNames", fx::Slf("", {{"grass.sti", {1}}, {"x.wav", {}}}), {"grass.sti", "x.wav"}},
        {"DuplicatesKeptInIndexOrder",
         fx::Slf("d\\", {{"same.sti", {1}}, {"other", {2}}, {"same.sti", {3}}}),
         {"d\\same.sti", "d\\other", "d\\same.sti"}},
        {"CountZero", ShortEntries(0), {}},
        {"CountNegative", ShortEntries(-1), {}},
        {"CountMostNegative", ShortEntries(INT32_MIN + 1), {}},
        // The index is the last 280 * count bytes: a smaller count takes the
        // last entries.
        {"CountBelowIndexTakesLastEntries", ShortEntries(2), {"b.sti", "c.txt"}},
        // Counts the file cannot hold: only the entries after the header.
        {"CountBeyondFile", ShortEntries(5), {"a.sti", "b.sti", "c.txt"}},
        {"HugeCount", ShortEntries(INT32_MAX), {"a.sti", "b.sti", "c.txt"}},
        {"HeaderOnlyWithCount", fx::Slf("", {}, 4), {}},
        // An index that fits in the file is read whole, header or not.
        {"IndexOverlappingTheHeader", overlapping, {"a", "b", "c"}},
        {"ShorterThanHeader", headerOnlyCount, {}},
        {"EmptyFile", {}, {}},
        {"FieldsWithoutZeroEndAtTheirField",
         fx::Slf(longPath, {{longName, {1}}}),
         {std::string(256, 'p') + std::string(256, 'n')}},
    };
}

class SlfOpen : public ::testing::TestWithParam<OpenCase> {};

// The damaged files must open with kOk too: a wrong count or a short file limits the entries found
// and is not an error.
TEST_P(SlfOpen, GivesTheEntriesInIndexOrder) {
    fx::TempDir dir;
    const std::string path = dir / "lib.slf";
    fx::WriteFile(path, GetParam().bytes);
    TSlf slf;
    EXPECT_EQ(slf.Open(path, 0), rc::kOk);
    EXPECT_EQ(slf.FileName, path);
    EXPECT_EQ(Names(slf), GetParam().names);
    // Each name stands with its own record (the viewer opens the record's
    // offset under the name it shows).
    for (int i = 0; i < slf.Entries.Count(); ++i) {
        // An assertion that ends the test, since the next line dereferences the record.
        ASSERT_NE(slf.Entry(i), nullptr);
        EXPECT_EQ(slf.Entries[i], slf.LibraryPath() + slf.Entry(i)->EntryName()) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SlfOpen, ::testing::ValuesIn(OpenCases()),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(SlfOpenRecords, KeepHeaderAndEntriesExactlyAsRead) {
    fx::TempDir dir;
    Bytes lib = fx::Slf("gfx\\", {{"a.sti", Filled(10, 1)}, {"b.sti", Filled(33, 2)}});
    // Setting the lowest bit keeps all 256 bytes different from zero, so the field before the path
    // has no end of its own. The path must still read "gfx\", which holds only if it is taken from
    // byte 256.
    for (std::size_t i = 0; i < 256; ++i) lib[i] = static_cast<std::uint8_t>(i | 1);  // uninterpreted header
    // Byte 520 lies behind the count, so the comparison of the header covers a value set there as
    // well.
    lib[520] = 0xAB;
    for (std::size_t e = 0; e < 2; ++e)  // the 16 uninterpreted bytes of each entry
        for (std::size_t k = 264; k < 280; ++k) lib[IndexAt(lib, 2, e) + k] = static_cast<std::uint8_t>(k + e);
    const std::string path = dir / "lib.slf";
    fx::WriteFile(path, lib);

    TSlf slf;
    ASSERT_EQ(slf.Open(path, 1234), rc::kOk);  // the offset is not used
    // The length compared is that of LibraryHeader, so the library must be at least that long.
    // With its data and two records it is.
    EXPECT_TRUE(std::equal(slf.LibraryHeader.begin(), slf.LibraryHeader.end(), lib.begin()));
    EXPECT_EQ(slf.LibraryPath(), "gfx\\");
    EXPECT_EQ(slf.EntryCount(), 2);
    ASSERT_EQ(slf.Entries.Count(), 2);
    for (int e = 0; e < 2; ++e) {
        const auto raw = slf.Entry(e)->Raw();
        EXPECT_TRUE(std::equal(raw.begin(), raw.end(), lib.begin() + IndexAt(lib, 2, e)));
    }
    EXPECT_EQ(slf.Entry(0)->EntryName(), "a.sti");
    // The data starts right after the 532-byte header. Entry 0 takes 10 bytes, which puts entry 1
    // at 542.
    EXPECT_EQ(slf.Entry(0)->EntryOffset(), 532u);
    EXPECT_EQ(slf.Entry(0)->EntryLength(), 10u);
    EXPECT_EQ(slf.Entry(1)->EntryOffset(), 542u);
    EXPECT_EQ(slf.Entry(1)->EntryLength(), 33u);
}

TEST(SlfOpenRecords, ShortFileZeroesTheRestOfTheHeader) {
    fx::TempDir dir;
    Bytes part = Filled(300, 9);
    fx::WriteFile(dir / "short.slf", part);
    TSlf slf;
    // The fill makes a missed byte visible: a header left partly unwritten by Open would show 0xEE
    // where zero is expected.
    slf.LibraryHeader.fill(0xEE);
    ASSERT_EQ(slf.Open(dir / "short.slf", 0), rc::kOk);
    EXPECT_TRUE(std::equal(part.begin(), part.end(), slf.LibraryHeader.begin()));
    // ASSERT stops at the first wrong byte instead of reporting one failure for each byte of the
    // rest.
    for (std::size_t i = part.size(); i < kSlfHeaderSize; ++i) ASSERT_EQ(slf.LibraryHeader[i], 0) << i;
}

TEST(SlfOpenFailure, MissingFileGives30AndEmptiesEntries) {
    fx::TempDir dir;
    Bytes lib = fx::Slf("keep\\", {{"a.sti", {1}}});
    fx::WriteFile(dir / "lib.slf", lib);
    TSlf slf;
    ASSERT_EQ(slf.Open(dir / "lib.slf", 0), rc::kOk);
    ASSERT_EQ(slf.Entries.Count(), 1);

    EXPECT_EQ(slf.Open(dir / "missing.slf", 0), rc::kCannotOpenLibrary);
    // After a failed open the object holds a mixture: the new file name, no entries and the old
    // header. Callers have to go by the result code and not by the header.
    EXPECT_EQ(slf.FileName, dir / "missing.slf");
    EXPECT_EQ(slf.Entries.Count(), 0);
    // The header of the library before stays.
    EXPECT_TRUE(std::equal(slf.LibraryHeader.begin(), slf.LibraryHeader.end(), lib.begin()));

    // On Linux a folder can be opened for reading and fails only when it is read, so this is a
    // different path from the missing file.
    EXPECT_EQ(slf.Open(dir.path(), 0), rc::kCannotOpenLibrary) << "a folder is no library";
}

TEST(SlfOpenFailure, ReopenReplacesTheEntries) {
    fx::TempDir dir;
    fx::WriteFile(dir / "one.slf", fx::Slf("", {{"a", {}}, {"b", {}}, {"c", {}}}));
    fx::WriteFile(dir / "two.slf", fx::Slf("", {{"z", {}}}));
    TSlf slf;
    ASSERT_EQ(slf.Open(dir / "one.slf", 0), rc::kOk);
    ASSERT_EQ(slf.Open(dir / "two.slf", 0), rc::kOk);
    // Going from three entries to one shows leftovers: if the list were appended to or only
    // overwritten from the front, old names would remain.
    EXPECT_EQ(Names(slf), std::vector<std::string>{"z"});
}

// --- Extract -------------------------------------------------------------------

using ExtractFn = rc (TJa::*)(const TNameList&);
// Both extracting methods have the same signature, so a pointer to member lets one set of tests
// hold them to the same behaviour.
struct ExtractWay {
    const char* label;
    ExtractFn fn;
};

std::ostream& operator<<(std::ostream& os, const ExtractWay& c) { return os << c.label; }

class SlfExtract : public ::testing::TestWithParam<ExtractWay> {
protected:
    // The call goes through a TJa reference, the base interface, and returns the method's own
    // result code.
    rc Run(TSlf& slf, const TNameList& names) { return (static_cast<TJa&>(slf).*GetParam().fn)(names); }
    // Opens a library of the given entries, written into the temp folder.
    void OpenLibrary(TSlf& slf, const std::vector<fx::SlfEntry>& entries, const std::string& libraryPath = "") {
        // The bytes are kept in lib_ and the file is always lib.slf, so a second call within one
        // test replaces the library on disk.
        lib_ = fx::Slf(libraryPath, entries);
        fx::WriteFile(dir_ / "lib.slf", lib_);
        // A failed ASSERT returns from this helper only. The calling test goes on, and its own
        // expectations fail after it.
        ASSERT_EQ(slf.Open(dir_ / "lib.slf", 0), rc::kOk);
    }
    fx::TempDir dir_;
    Bytes lib_;
};

TEST_P(SlfExtract, EmptyListOpensTheLibraryOnly) {
    TSlf slf;
    OpenLibrary(slf, {{"a", {1}}});
    EXPECT_EQ(Run(slf, {}), rc::kOk);
    TSlf none;
    EXPECT_EQ(Run(none, {}), rc::kCannotWrite) << "never opened";
    // The result is ignored on purpose: what matters is that extracting after a failed open is
    // refused as if nothing had been opened.
    none.Open(dir_ / "missing.slf", 0);
    EXPECT_EQ(Run(none, {}), rc::kCannotWrite);
    EXPECT_EQ(Run(none, {dir_ / "out"}), rc::kCannotWrite);
    // The refusal has to come before the output file is created, or an empty "out" would be left
    // behind.
    EXPECT_FALSE(std::filesystem::exists(dir_ / "out"));
}

TEST_P(SlfExtract, WritesEntriesByPositionNotByName) {
    TSlf slf;
    Bytes first = Filled(100, 3), second = Filled(7, 200);
    // The lengths 100, 0 and 7 all differ, so a swap of entries shows. The library path "lib\"
    // must have no effect on where the files go.
    OpenLibrary(slf, {{"x.sti", first}, {"empty.dat", {}}, {"y.sti", second}}, "lib\\");
    // The names are where entries go; "y.sti" gets entry 0.
    EXPECT_EQ(Run(slf, {dir_ / "y.sti", dir_ / "e", dir_ / "x.sti"}), rc::kOk);
    EXPECT_EQ(fx::ReadFile(dir_ / "y.sti"), first);
    // file_size throws for a missing file, so its existence is asserted first. An entry without
    // data still has to give an empty file.
    ASSERT_TRUE(std::filesystem::exists(dir_ / "e"));
    EXPECT_EQ(std::filesystem::file_size(dir_ / "e"), 0u);
    EXPECT_EQ(fx::ReadFile(dir_ / "x.sti"), second);
}

TEST_P(SlfExtract, TruncatesAnExistingFile) {
    TSlf slf;
    OpenLibrary(slf, {{"a", {1, 2, 3}}});
    // The old file is longer than the entry. Without truncation 4,997 of its bytes would remain
    // after the three new ones.
    fx::WriteText(dir_ / "out", std::string(5000, 'o'));
    EXPECT_EQ(Run(slf, {dir_ / "out"}), rc::kOk);
    EXPECT_EQ(fx::ReadFile(dir_ / "out"), (Bytes{1, 2, 3}));
}

TEST_P(SlfExtract, CopiesLargeEntriesExactly) {
    TSlf slf;
    Bytes big = Filled(3 * 1024 * 1024 + 17, 5);  // several copy chunks and a remainder
    // The one-byte entry in front puts the big one at offset 533, so the copy starts at an odd
    // place in the file.
    OpenLibrary(slf, {{"small", {9}}, {"big", big}});
    EXPECT_EQ(Run(slf, {dir_ / "s", dir_ / "b"}), rc::kOk);
    EXPECT_EQ(fx::ReadFile(dir_ / "b"), big);
}

TEST_P(SlfExtract, MoreNamesThanEntriesStopsAtTheLastEntry) {
    TSlf slf;
    OpenLibrary(slf, {{"a", {1}}, {"b", {2}}});
    // The two entries that exist are written before the error is returned, and no file is made for
    // a name without an entry.
    EXPECT_EQ(Run(slf, {dir_ / "1", dir_ / "2", dir_ / "3", dir_ / "4"}), rc::kBadPageIndex);
    EXPECT_EQ(fx::ReadFile(dir_ / "1"), Bytes{1});
    EXPECT_EQ(fx::ReadFile(dir_ / "2"), Bytes{2});
    EXPECT_FALSE(std::filesystem::exists(dir_ / "3"));
    EXPECT_FALSE(std::filesystem::exists(dir_ / "4"));

    // A library without entries opens normally, so here the first name already lies past the end.
    TSlf empty;
    OpenLibrary(empty, {});
    EXPECT_EQ(Run(empty, {dir_ / "5"}), rc::kBadPageIndex);
    EXPECT_FALSE(std::filesystem::exists(dir_ / "5"));
}

TEST_P(SlfExtract, OutputNotCreatableGives6AndKeepsEarlierFiles) {
    TSlf slf;
    OpenLibrary(slf, {{"a", {1}}, {"b", {2}}, {"c", {3}}});
    EXPECT_EQ(Run(slf, {dir_ / "1", dir_ / "no-such-folder/2", dir_ / "3"}), rc::kCannotCreateOutput);
    EXPECT_EQ(fx::ReadFile(dir_ / "1"), Bytes{1});
    // Extraction ends at the first output that cannot be made. The third entry is sound, yet its
    // file must not appear.
    EXPECT_FALSE(std::filesystem::exists(dir_ / "3"));
}

TEST_P(SlfExtract, FailedWriteIsNotSuccess) {
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    TSlf slf;
    OpenLibrary(slf, {{"a", {1}}, {"b", Filled(10, 1)}, {"c", {3}}});
    // /dev/full can be opened but refuses the data. Ten bytes may sit in a stream's buffer, so the
    // error can surface as late as the flush or close, and it still has to reach the result.
    EXPECT_EQ(Run(slf, {dir_ / "1", "/dev/full", dir_ / "3"}), rc::kCannotCreateOutput);
    EXPECT_EQ(fx::ReadFile(dir_ / "1"), Bytes{1});
    EXPECT_FALSE(std::filesystem::exists(dir_ / "3"));
    // Removing a half-written output must not extend to a device the caller named.
    EXPECT_TRUE(std::filesystem::exists("/dev/full"));
}

TEST_P(SlfExtract, DataIsReadOnlyAsFarAsTheFileReaches) {
    TSlf slf;
    Bytes lib = fx::Slf("", {{"cut", Filled(4, 1)}, {"far", {}}, {"ok", {7, 8}}});
    const std::size_t size = lib.size();
    // "cut" starts 6 bytes before the end and claims 1000 bytes; "far" lies
    // wholly past the end and claims the most a length can say.
    fx::Put32(lib, IndexAt(lib, 3, 0) + 256, static_cast<std::uint32_t>(size - 6));
    fx::Put32(lib, IndexAt(lib, 3, 0) + 260, 1000);
    // Offset and length together exceed 32 bits, so a range check has to add them in a wider type
    // or subtract.
    fx::Put32(lib, IndexAt(lib, 3, 1) + 256, 0xFFFFFFF0u);
    fx::Put32(lib, IndexAt(lib, 3, 1) + 260, 0xFFFFFFFFu);
    fx::WriteFile(dir_ / "lib.slf", lib);
    ASSERT_EQ(slf.Open(dir_ / "lib.slf", 0), rc::kOk);
    ASSERT_EQ(slf.Entries.Count(), 3);

    // Data that is cut short or absent is no error: the result stays kOk and the entry after it is
    // still extracted.
    EXPECT_EQ(Run(slf, {dir_ / "cut", dir_ / "far", dir_ / "ok"}), rc::kOk);
    // The last six bytes of the file belong to the index record of "ok". Data is bounded by the
    // end of the file, not by the start of the index.
    EXPECT_EQ(fx::ReadFile(dir_ / "cut"), Bytes(lib.end() - 6, lib.end()));
    ASSERT_TRUE(std::filesystem::exists(dir_ / "far"));
    EXPECT_EQ(std::filesystem::file_size(dir_ / "far"), 0u);
    EXPECT_EQ(fx::ReadFile(dir_ / "ok"), (Bytes{7, 8}));
}

INSTANTIATE_TEST_SUITE_P(Ways, SlfExtract,
                         ::testing::Values(ExtractWay{"Extract", &TJa::Extract},
                                           ExtractWay{"Extract2", &TJa::Extract2}),
                         [](const auto& info) { return std::string(info.param.label); });

// --- List ----------------------------------------------------------------------

TEST(SlfList, PrintsTheTableByteForByte) {
    fx::TempDir dir;
    const std::string sixty(60, 'L');
    // The library path adds two characters to the 58 taken here, which gives a shown name of 60,
    // past the 50 of its column.
    Bytes lib = fx::Slf("t\\", {{"grass.sti", Filled(123, 0)}, {sixty.substr(2), {}}, {"max", {}}});
    // The largest length has ten digits and fills the number column exactly, so no padding follows
    // it.
    fx::Put32(lib, IndexAt(lib, 3, 2) + 260, 0xFFFFFFFFu);
    fx::WriteFile(dir / "lib.slf", lib);
    TSlf slf;
    ASSERT_EQ(slf.Open(dir / "lib.slf", 0), rc::kOk);

    const std::string expected = "Name                                              Size\n" + kRule +
                                 "t\\grass.sti                                       123       \n" + "t\\" +
                                 sixty.substr(2) + " 0         \n" +  // 60 characters, a space, the number
                                 "t\\max                                             4294967295\n" + kRule;
    EXPECT_EQ(slf.ListText(), expected);

    // The same table is built a second time with printf, so a slip in the typed-out text above
    // cannot pass unnoticed.
    std::string reference = kHeading + kRule;
    for (int i = 0; i < slf.Entries.Count(); ++i) reference += PrintfRow(slf.Entries[i], slf.Entry(i)->EntryLength());
    EXPECT_EQ(slf.ListText(), reference + kRule);

    // List writes to standard output, which is captured to show that it prints the very text
    // ListText returns.
    testing::internal::CaptureStdout();
    slf.List();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), expected);
}

TEST(SlfList, EmptyLibraryPrintsHeadingAndRulesOnly) {
    fx::TempDir dir;
    // The file still holds a record for "a", but the count of 0 hides it.
    fx::WriteFile(dir / "lib.slf", fx::Slf("x\\", {{"a", {1}}}, 0));
    TSlf slf;
    ASSERT_EQ(slf.Open(dir / "lib.slf", 0), rc::kOk);
    EXPECT_EQ(slf.ListText(), kHeading + kRule + kRule);
    TSlf never;
    EXPECT_EQ(never.ListText(), kHeading + kRule + kRule);
}

// --- The container interface -----------------------------------------------------

TEST(SlfInterface, EditingOperationsDoNothing) {
    fx::TempDir dir;
    Bytes lib = fx::Slf("", {{"a.sti", {1, 2}}, {"b.sti", {3}}});
    fx::WriteFile(dir / "lib.slf", lib);
    fx::WriteFile(dir / "new.bmp", {1, 2, 3});
    std::unique_ptr<TJa> ja = std::make_unique<TSlf>();
    ASSERT_EQ(ja->Open(dir / "lib.slf", 0), rc::kOk);
    const char* argv[] = {"-m", nullptr};

    // The name given does exist in the library, so the unchanged list below shows that Delete
    // really ignores it.
    ja->Delete({"a.sti"});
    ja->Add({dir / "new.bmp"}, 1, argv);

    auto& slf = static_cast<TSlf&>(*ja);
    EXPECT_EQ(Names(slf), (std::vector<std::string>{"a.sti", "b.sti"}));
    EXPECT_EQ(fx::ReadFile(dir / "lib.slf"), lib);
    // Two files were put in the folder, the library and the bitmap. A third would be a leftover of
    // Add or Delete.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2);
    ja.reset();  // the records go with the container (the leak checker sees it)
}

TEST(SlfRealData, CustomLibrary) {
    const std::string real = fx::RealDataDir();
    if (real.empty()) GTEST_SKIP() << "no real data";
    fx::TempDir dir;
    TSlf slf;
    ASSERT_EQ(slf.Open(real + "/custom.slf", 0), rc::kOk);
    ASSERT_EQ(slf.Entries.Count(), 1);
    EXPECT_EQ(slf.Entries[0], slf.LibraryPath() + slf.Entry(0)->EntryName());
    const std::uint32_t length = slf.Entry(0)->EntryLength();
    EXPECT_EQ(slf.ListText(), kHeading + kRule + PrintfRow(slf.Entries[0], length) + kRule);

    ASSERT_EQ(slf.Extract({dir / "out"}), rc::kOk);
    Bytes all = fx::ReadFile(real + "/custom.slf");
    const std::uint32_t at = slf.Entry(0)->EntryOffset();
    // The sum is made in 64 bits so that it cannot wrap, and it is checked before iterators are
    // formed from it below.
    ASSERT_LE(std::uint64_t{at} + length, all.size());
    EXPECT_EQ(fx::ReadFile(dir / "out"), Bytes(all.begin() + at, all.begin() + at + length));
}

}  // namespace

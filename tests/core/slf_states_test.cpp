// Library entry states (current, old, deleted) and files that are no
// library: TSlf's view of them and what velmora-cli list and extract do.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "core/sti_support.h"
#include "formats/Slf.h"
#include "support/Cli.h"
#include "support/Fixtures.h"

namespace {

namespace fs = std::filesystem;
using fx::Bytes;
using fx::RunCli;

// Index entry i of a library of `count` entries.
std::size_t IndexAt(const Bytes& lib, std::size_t count, std::size_t i) { return lib.size() - (count - i) * 280; }

// A library holding a current and an old copy of one file (the old one
// later in the index) and a deleted file, each with a time.
Bytes StatedLibrary() {
    Bytes lib = fx::Slf("gfx\\", {{"a.txt", {'n', 'e', 'w'}}, {"a.txt", {'o', 'l', 'd'}}, {"b.txt", {'b'}}});
    const std::uint8_t states[3] = {0, 1, 255};
    for (std::size_t i = 0; i < 3; ++i) {
        lib[IndexAt(lib, 3, i) + 264] = states[i];
        // 2021-04-24T16:40:03Z in 100 ns steps since 1601.
        fx::Put32(lib, IndexAt(lib, 3, i) + 268, 0x79767380);
        fx::Put32(lib, IndexAt(lib, 3, i) + 272, 0x01d73928);
    }
    return lib;
}

std::set<std::string> Tree(const std::string& root) {
    std::set<std::string> out;
    if (!fs::exists(root)) return out;
    for (const auto& e : fs::recursive_directory_iterator(root)) out.insert(e.path().string().substr(root.size() + 1));
    return out;
}

TEST(SlfStates, RecordsGiveStateAndTime) {
    fx::TempDir dir;
    fx::WriteFile(dir / "lib.slf", StatedLibrary());
    TSlf slf;
    ASSERT_EQ(slf.Open(dir / "lib.slf", 0), rc::kOk);
    ASSERT_EQ(slf.Entries.Count(), 3);
    EXPECT_EQ(slf.Entry(0)->EntryState(), kSlfCurrent);
    EXPECT_EQ(slf.Entry(1)->EntryState(), kSlfOld);
    EXPECT_EQ(slf.Entry(2)->EntryState(), kSlfDeleted);
    EXPECT_EQ(slf.Entry(0)->EntryTime(), 0x01d7392879767380u);
    const TResult layout = slf.CheckLayout();
    EXPECT_EQ(layout, rc::kOk) << layout.detail;
}

// By default only the current copy of each file is written, and a line says
// how many were skipped: the old copy later in the index no longer
// overwrites the current one.
TEST(SlfStates, ExtractWritesTheCurrentEntriesAndCountsTheOthers) {
    fx::TempDir dir;
    fx::WriteFile(dir / "lib.slf", StatedLibrary());
    auto r = RunCli({"extract", dir / "lib.slf", "-C", dir / "out"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Tree(dir / "out"), (std::set<std::string>{"gfx", "gfx/a.txt"}));
    EXPECT_EQ(fx::ReadText(dir / "out/gfx/a.txt"), "new");
    EXPECT_NE(r.err.find("skipped 2 entries"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("--all-states"), std::string::npos) << r.err;

    r = RunCli({"extract", dir / "lib.slf", "--all-states", "-C", dir / "all"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Tree(dir / "all"), (std::set<std::string>{"gfx", "gfx/a.txt", "gfx/a.txt.old", "gfx/b.txt.deleted"}));
    EXPECT_EQ(fx::ReadText(dir / "all/gfx/a.txt"), "new");
    EXPECT_EQ(fx::ReadText(dir / "all/gfx/a.txt.old"), "old");
    EXPECT_TRUE(r.err.empty()) << r.err;

    EXPECT_EQ(RunCli({"extract", dir / "x.sti", "--all-states"}).status, 64) << "for libraries only";
}

// Two old and two deleted copies of one name each get a name of their own
// (.old, .old2, ...), the first one free: none replaces another, nor a
// current entry whose name happens to end the same way.
TEST(SlfStates, AllStatesGivesEachFurtherCopyItsOwnName) {
    fx::TempDir dir;
    Bytes lib = fx::Slf("", {{"a.txt", {'n'}},
                             {"a.txt", {'o', '1'}},
                             {"a.txt", {'o', '2'}},
                             {"a.txt", {'o', '3'}},
                             {"a.txt.old2", {'c'}},
                             {"a.txt", {'d', '1'}},
                             {"a.txt", {'d', '2'}}});
    const std::uint8_t states[7] = {0, 1, 1, 1, 0, 255, 255};
    for (std::size_t i = 0; i < 7; ++i) lib[IndexAt(lib, 7, i) + 264] = states[i];
    fx::WriteFile(dir / "lib.slf", lib);
    const auto r = RunCli({"extract", dir / "lib.slf", "--all-states", "-C", dir / "out"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.err.empty()) << r.err;
    EXPECT_EQ(Tree(dir / "out"), (std::set<std::string>{"a.txt", "a.txt.old", "a.txt.old3", "a.txt.old4", "a.txt.old2",
                                                        "a.txt.deleted", "a.txt.deleted2"}));
    EXPECT_EQ(fx::ReadText(dir / "out/a.txt"), "n");
    EXPECT_EQ(fx::ReadText(dir / "out/a.txt.old"), "o1");
    EXPECT_EQ(fx::ReadText(dir / "out/a.txt.old3"), "o2");
    EXPECT_EQ(fx::ReadText(dir / "out/a.txt.old4"), "o3");
    EXPECT_EQ(fx::ReadText(dir / "out/a.txt.old2"), "c");
    EXPECT_EQ(fx::ReadText(dir / "out/a.txt.deleted"), "d1");
    EXPECT_EQ(fx::ReadText(dir / "out/a.txt.deleted2"), "d2");
}

// A library of current entries alone unpacks as it always has, silently.
TEST(SlfStates, ALibraryOfCurrentEntriesUnpacksAsBefore) {
    fx::TempDir dir;
    fx::WriteFile(dir / "lib.slf", fx::Slf("", {{"a", {1}}, {"b", {2, 2}}}));
    const auto r = RunCli({"extract", dir / "lib.slf", "-C", dir / "out"});
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.err.empty()) << r.err;
    EXPECT_EQ(Tree(dir / "out"), (std::set<std::string>{"a", "b"}));
}

// LIB.slf:ENTRY names the current copy, as the game opens it, wherever an
// old copy stands in the index.
TEST(SlfStates, AnEntryNamedInALibraryIsItsCurrentCopy) {
    fx::TempDir dir;
    Bytes lib = fx::Slf("", {{"a.sti", stitest::Build({stitest::PatternPage(3, 2)})}, {"a.sti", stitest::TwoPages()}});
    lib[IndexAt(lib, 2, 0) + 264] = kSlfOld;
    fx::WriteFile(dir / "lib.slf", lib);
    const auto r = RunCli({"list", "--json", dir / "lib.slf:a.sti"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(nlohmann::json::parse(r.out)["pages"].size(), 2u) << r.out;
}

TEST(SlfStates, ListJsonGivesEachEntrysStateAndTime) {
    fx::TempDir dir;
    fx::WriteFile(dir / "lib.slf", StatedLibrary());
    const auto r = RunCli({"list", "--json", dir / "lib.slf"});
    ASSERT_EQ(r.status, 0) << r.err;
    const nlohmann::json doc = nlohmann::json::parse(r.out);
    ASSERT_EQ(doc["entries"].size(), 3u);
    const nlohmann::json& old = doc["entries"][1];
    EXPECT_EQ(old["name"], "gfx\\a.txt");
    EXPECT_EQ(old["offset"], 535);
    EXPECT_EQ(old["length"], 3);
    EXPECT_EQ(old["state"], "old");
    EXPECT_EQ(old["time"], "2021-04-24T16:40:03Z");
    EXPECT_EQ(doc["entries"][2]["state"], "deleted");
    // The plain listing shows every entry, whatever its state.
    const auto plain = RunCli({"list", dir / "lib.slf"});
    EXPECT_EQ(plain.status, 0);
    EXPECT_EQ(std::count(plain.out.begin(), plain.out.end(), '\n'), 3 + 3);
}

// Files that are no library: refused by list, extract and LIB.slf:ENTRY,
// naming what lies outside, with nothing written.
TEST(SlfStates, AFileThatIsNoLibraryIsRefused) {
    const Bytes good = fx::Slf("", {{"a.sti", {1, 2, 3}}, {"b.sti", {4}}});
    auto entry = [&](std::size_t i, std::uint32_t offset, std::uint32_t length) {
        Bytes b = good;
        fx::Put32(b, IndexAt(b, 2, i) + 256, offset);
        fx::Put32(b, IndexAt(b, 2, i) + 260, length);
        return b;
    };
    Bytes tooMany = good;
    fx::Put32(tooMany, 512, 4);
    Bytes jpeg(5000);
    for (std::size_t i = 0; i < jpeg.size(); ++i) jpeg[i] = static_cast<std::uint8_t>(i * 131 + (i >> 7));
    jpeg[0] = 0xFF, jpeg[1] = 0xD8;
    fx::Put32(jpeg, 512, 12);  // an index that fits, of junk entries
    struct TCase {
        const char* name;
        Bytes file;
        const char* why;
    };
    const std::vector<TCase> cases = {
        {"IndexLargerThanTheFileAfterTheHeader", tooMany, "index of 4 entries"},
        {"ShorterThanTheHeader", Bytes(100, 0), "shorter than a library's header"},
        {"EntryInsideTheHeader", entry(0, 100, 3), "entry 0 (3 bytes at 100)"},
        {"EntryReachingIntoTheIndex", entry(1, 535, 100), "entry 1 (100 bytes at 535)"},
        {"EntryPastTheEnd", entry(1, 1 << 30, 1), "entry 1 (1 bytes at 1073741824)"},
        {"RenamedPicture", jpeg, "entry 0"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        fx::TempDir dir;
        fx::WriteFile(dir / "lib.slf", c.file);
        TSlf slf;
        ASSERT_EQ(slf.Open(dir / "lib.slf", 0), rc::kOk) << "Open takes what it can";
        const TResult layout = slf.CheckLayout();
        EXPECT_EQ(layout, rc::kNotLibrary);
        EXPECT_NE(layout.detail.find(c.why), std::string::npos) << layout.detail;
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"extract", dir / "lib.slf", "-C", dir / "out"},
              std::vector<std::string>{"list", dir / "lib.slf"},
              std::vector<std::string>{"list", "--json", dir / "lib.slf"},
              std::vector<std::string>{"list", dir / "lib.slf:a.sti"}}) {
            SCOPED_TRACE(args[1]);
            const auto r = RunCli(args);
            EXPECT_EQ(r.Result(), rc::kNotLibrary);
            EXPECT_NE(r.err.find("not an SLF library"), std::string::npos) << r.err;
            EXPECT_NE(r.err.find(c.why), std::string::npos) << r.err;
            EXPECT_TRUE(r.out.empty()) << r.out;
        }
        EXPECT_FALSE(fs::exists(dir / "out"));
    }
    // The edges that still are libraries: an empty index, an entry ending
    // right where the index begins.
    for (const Bytes& file : {fx::Slf("", {}), fx::Slf("", {}, -3), entry(1, 535, 0), good}) {
        fx::TempDir dir;
        fx::WriteFile(dir / "lib.slf", file);
        TSlf slf;
        ASSERT_EQ(slf.Open(dir / "lib.slf", 0), rc::kOk);
        const TResult layout = slf.CheckLayout();
        EXPECT_EQ(layout, rc::kOk) << layout.detail;
    }
}

}  // namespace

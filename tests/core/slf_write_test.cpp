// Libraries written by velmora-cli (pack, add, delete, rename), compared
// (diff) and unpacked in part (extract NAME), read back by a reader of the
// tests' own, written from the library layout and sharing no code with the
// program's: 532-byte header (name 0..255, path 256..511, entry count at
// 512, current count at 516, sort at 520, version at 522, has-folders at
// 524), the data, and the 280-byte entries as the file's last bytes (name
// 0..255, offset 256, length 260, state 264, FILETIME 268).
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/Cli.h"
#include "support/Fixtures.h"

namespace fs = std::filesystem;

namespace {

// Reads four bytes, lowest first: 18 02 00 00 in hex gives 536. Each byte is widened before the
// shift, since a byte of 0x80 or more shifted by 24 would not fit an int. There is no bounds
// check, so the caller must know that at + 3 lies inside the buffer.
std::uint32_t U32(const fx::Bytes& b, std::size_t at) {
    return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
           std::uint32_t(b[at + 3]) << 24;
}
std::uint16_t U16(const fx::Bytes& b, std::size_t at) { return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8); }
// Stops at the first zero or after 256 bytes, so a field without a zero gives its full 256
// characters. The whole field must lie inside the buffer, which Read makes sure of before calling.
std::string Text(const fx::Bytes& b, std::size_t at) {
    std::string s;
    for (std::size_t i = at; i < at + 256 && b[i] != 0; ++i) s += static_cast<char>(b[i]);
    return s;
}

struct Entry {
    std::string name;
    std::uint32_t offset = 0, length = 0;
    // 0 marks a current entry, 1 an old copy and 255 a deleted entry in the libraries built here.
    std::uint8_t state = 0;
    // A FILETIME: steps of 100 nanoseconds since the start of 1601.
    std::uint64_t time = 0;
    std::string data;
    bool zeroPadding = true;  // the bytes after the name and the reserved bytes are zero
};

// What Read found. Unless ok is true, why holds the reason and the entries may be missing or
// incomplete, so tests check ok first, through ExpectWellFormed.
struct Library {
    bool ok = false;
    std::string why;
    std::string name, path;
    // Signed, so a count with its top bit set reads as negative and Read turns it down.
    std::int32_t count = 0, current = 0;
    std::uint16_t sort = 0, version = 0;
    std::uint8_t folders = 0;
    bool headerZeros = true;
    std::vector<Entry> entries;
    std::uint64_t size = 0;
};

// The tests' own reader.
Library Read(const std::string& path) {
    Library lib;
    const fx::Bytes b = fx::ReadFile(path);
    lib.size = b.size();
    // All the fixed offsets below are under 532, so this one check covers the header reads.
    if (b.size() < 532) {
        lib.why = "shorter than the header";
        return lib;
    }
    lib.name = Text(b, 0);
    lib.path = Text(b, 256);
    lib.count = static_cast<std::int32_t>(U32(b, 512));
    lib.current = static_cast<std::int32_t>(U32(b, 516));
    lib.sort = U16(b, 520);
    lib.version = U16(b, 522);
    lib.folders = b[524];
    for (std::size_t i = 525; i < 532; ++i) lib.headerZeros = lib.headerZeros && b[i] == 0;
    // A library without entries is refused too, as the program is expected never to write one. The
    // product is made in 64 bits so that a huge count cannot wrap: a count of 3 needs 532 + 840 =
    // 1,372 bytes.
    if (lib.count <= 0 || 532 + std::uint64_t(lib.count) * 280 > b.size()) {
        lib.why = "the index does not fit";
        return lib;
    }
    // The index is found from the end of the file. Whether it follows the data directly is left to
    // ExpectWellFormed.
    const std::size_t index = b.size() - std::size_t(lib.count) * 280;
    for (std::int32_t i = 0; i < lib.count; ++i) {
        const std::size_t at = index + std::size_t(i) * 280;
        Entry e;
        e.name = Text(b, at);
        // Starts at the name's closing zero, so leftovers of a longer name behind a shorter one
        // are caught.
        for (std::size_t k = at + e.name.size(); k < at + 256; ++k) e.zeroPadding = e.zeroPadding && b[k] == 0;
        // These are the bytes between the state and the time, and those behind the time.
        for (std::size_t k : {265, 266, 267, 276, 277, 278, 279}) e.zeroPadding = e.zeroPadding && b[at + k] == 0;
        e.offset = U32(b, at + 256);
        e.length = U32(b, at + 260);
        e.state = b[at + 264];
        e.time = std::uint64_t(U32(b, at + 268)) | std::uint64_t(U32(b, at + 272)) << 32;
        // Data has to lie between the header and the index. The sum is widened to 64 bits, and the
        // test must come before the copy below, which relies on the range being valid.
        if (e.offset < 532 || std::uint64_t(e.offset) + e.length > index) {
            lib.why = "entry " + std::to_string(i) + " lies outside the data";
            return lib;
        }
        e.data.assign(b.begin() + e.offset, b.begin() + e.offset + e.length);
        lib.entries.push_back(e);
    }
    // Set last, so an early return leaves it false.
    lib.ok = true;
    return lib;
}

// Changes only the letters A to Z and leaves other bytes alone, whatever the locale.
std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// "name=data" of every entry in index order, states other than current
// marked.
std::string Listing(const Library& lib) {
    // Gives a whole library as one string, so a test can compare names, data, order and states at
    // once. An old copy of b.sti holding "b old" appears as "b.sti=b old(1)". The library path is
    // not included.
    std::string s;
    for (const Entry& e : lib.entries) {
        s += (s.empty() ? "" : " ") + e.name + "=" + e.data;
        if (e.state != 0) s += "(" + std::to_string(e.state) + ")";
    }
    return s;
}

// What every library written must be: the index last and sorted by lower
// case name, the data after the header in index order without gaps, one
// current entry a name, the counts right.
void ExpectWellFormed(const Library& lib, const std::string& what) {
    // The fields mean something only if Read succeeded. A failed ASSERT leaves this function,
    // while the calling test goes on.
    ASSERT_TRUE(lib.ok) << what << ": " << lib.why;
    EXPECT_EQ(lib.count, static_cast<std::int32_t>(lib.entries.size())) << what;
    // The header keeps two counts: the one above covers all records, this one just those with
    // state 0.
    EXPECT_EQ(lib.current,
              std::count_if(lib.entries.begin(), lib.entries.end(), [](const Entry& e) { return e.state == 0; }))
        << what;
    EXPECT_EQ(lib.sort, 0xFFFF) << what;
    EXPECT_EQ(lib.version, 0x0200) << what;
    EXPECT_TRUE(lib.headerZeros) << what;
    // Walks the data area: at is where the next entry's data must start. Lengths of 3, 4, 7 and 6
    // give the offsets 532, 535, 539 and 546, and an end at 552.
    std::uint64_t at = 532;
    std::vector<std::string> currentNames;
    for (std::size_t i = 0; i < lib.entries.size(); ++i) {
        const Entry& e = lib.entries[i];
        EXPECT_EQ(e.offset, at) << what << ": data of " << e.name;
        EXPECT_TRUE(e.zeroPadding) << what << ": " << e.name;
        at += e.length;
        if (i > 0) {
            // Equal names are allowed here because an old copy may stand beside the current entry.
            // The check for two current entries follows separately.
            EXPECT_LE(Lower(lib.entries[i - 1].name), Lower(e.name)) << what << ": index not sorted";
        }
        if (e.state == 0) currentNames.push_back(Lower(e.name));
    }
    // In the example above, 552 plus four records of 280 bytes gives 1,672, which must be the size
    // of the file. A larger file would have a gap before the index.
    EXPECT_EQ(at + lib.entries.size() * 280, lib.size) << what << ": the index is not last";
    // adjacent_find compares neighbours only, so equal names have to be brought together first.
    std::sort(currentNames.begin(), currentNames.end());
    EXPECT_EQ(std::adjacent_find(currentNames.begin(), currentNames.end()), currentNames.end())
        << what << ": two current entries of one name";
}

// A library the tests build: entries with states, in the order given.
struct WantedEntry {
    std::string name;
    std::string data;
    std::uint8_t state = 0;
};
// Lets the shared builder lay out the file and then patches the state byte, at 264 in each record.
// The records are found from the end, in the order of specs, which need not be sorted: tests use
// that to make libraries the program itself would not write.
fx::Bytes Build(const std::string& libraryPath, const std::vector<WantedEntry>& specs) {
    std::vector<fx::SlfEntry> plain;
    for (const WantedEntry& s : specs) plain.push_back({s.name, fx::Bytes(s.data.begin(), s.data.end())});
    fx::Bytes b = fx::Slf(libraryPath, plain);
    const std::size_t index = b.size() - specs.size() * 280;
    for (std::size_t i = 0; i < specs.size(); ++i) b[index + i * 280 + 264] = specs[i].state;
    return b;
}

constexpr std::int64_t kTime = 1700000000;  // 2023-11-14 22:13:20 UTC
// 11,644,473,600 seconds lie between 1601 and 1970, and a second has ten million steps of 100
// nanoseconds. The result is 133,444,736,000,000,000.
constexpr std::uint64_t kFileTime = (kTime + 11644473600LL) * 10000000ULL;

// A file of a tree, with a fixed modification time.
void Put(const std::string& path, const std::string& text, std::int64_t seconds = kTime) {
    fs::create_directories(fs::path(path).parent_path());
    fx::WriteText(path, text);
    // The first value is the access time, the second the modification time. They are set after the
    // text is written, since writing would move the modification time to the present.
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

class SlfWrite : public ::testing::Test {
protected:
    fx::TempDir dir;
    std::string operator/(const std::string& name) const { return dir / name; }
    // Runs in the test's own folder, so the arguments can be relative paths.
    fx::CliOutcome Cli(const std::vector<std::string>& args) { return fx::RunCli(args, dir.path()); }
    // A small mod tree: folders, mixed letter case.
    void Tree(const std::string& root) {
        // The division binds before the plus, so the rest of the path is simply appended to the
        // string for dir / root.
        Put(dir / root + "/Interface/Bars.sti", "bars");
        // A folder and a file in other letter case, and a time seven seconds later, so that a test
        // can tell whether this entry kept its own name and time. It needs a file system that
        // tells "Interface" from "interface".
        Put(dir / root + "/interface/a.STI", "aaa", kTime + 7);
        Put(dir / root + "/Readme.txt", "read me");
        Put(dir / root + "/TileSets/0/grass.sti", "grass!");
    }
};

TEST_F(SlfWrite, PackLaysTheTreeOutAsTheGameReadsIt) {
    Tree("mod");
    const fx::CliOutcome o = Cli({"pack", "Mod.slf", "mod", "--path", "Data\\"});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, "");
    const Library lib = Read(dir / "Mod.slf");
    ExpectWellFormed(lib, "pack");
    EXPECT_EQ(lib.name, "Mod.slf");
    EXPECT_EQ(lib.path, "Data\\");
    // The flag goes with folders in the names: it is 1 for this tree and must be 0 for a flat one.
    EXPECT_EQ(lib.folders, 1);
    // Sorted by lower case name ("interface\a" before "interface\bars",
    // though "I" sorts before "i" by byte), each in its own case.
    EXPECT_EQ(Listing(lib),
              "interface\\a.STI=aaa Interface\\Bars.sti=bars Readme.txt=read me TileSets\\0\\grass.sti=grass!");
    for (const Entry& e : lib.entries) {
        EXPECT_EQ(e.state, 0);
        // Seven seconds are 70,000,000 steps of 100 nanoseconds. Checking both values shows that
        // the time comes from each file and not from the moment of packing.
        EXPECT_EQ(e.time, e.name == "interface\\a.STI" ? kFileTime + 7 * 10000000ULL : kFileTime) << e.name;
    }
    // Velmora's own listing agrees.
    const fx::CliOutcome list = Cli({"list", "Mod.slf"});
    // The listing puts the library path in front, while the names stored in the index go without
    // it.
    EXPECT_NE(list.out.find("Data\\TileSets\\0\\grass.sti"), std::string::npos) << list.out;
}

TEST_F(SlfWrite, PackWithoutAPathOrFoldersLeavesThemOut) {
    Put(dir / "flat/one.txt", "1");
    ASSERT_EQ(Cli({"pack", "flat.slf", "flat"}).status, 0);
    const Library lib = Read(dir / "flat.slf");
    ExpectWellFormed(lib, "flat");
    EXPECT_EQ(lib.path, "");
    EXPECT_EQ(lib.folders, 0);
    EXPECT_EQ(Listing(lib), "one.txt=1");
}

// The names are sorted as stored, "\" and all: "b0" before "b\c".
TEST_F(SlfWrite, PackSortsTheNamesWithTheirBackslashes) {
    // "0" is 0x30 and lies between "/" at 0x2F and "\" at 0x5C. Sorting the paths of the file
    // system would put b/c.txt before b0.txt, the reverse of the order wanted.
    Put(dir / "t/b/c.txt", "c");
    Put(dir / "t/b0.txt", "0");
    Put(dir / "t/B.txt", "B");
    ASSERT_EQ(Cli({"pack", "t.slf", "t"}).status, 0);
    const Library lib = Read(dir / "t.slf");
    ExpectWellFormed(lib, "t");
    EXPECT_EQ(Listing(lib), "B.txt=B b0.txt=0 b\\c.txt=c");
}

TEST_F(SlfWrite, TheSameTreePacksToTheSameBytes) {
    // Two trees of the same files made in opposite orders.
    Put(dir / "one/b/x.txt", "x");
    Put(dir / "one/A.txt", "a");
    Put(dir / "two/A.txt", "a");
    Put(dir / "two/b/x.txt", "x");
    // The file name is stored in the header, so both libraries must be called m.slf to be equal.
    // Two folders keep them apart.
    fs::create_directories(dir / "out1");
    fs::create_directories(dir / "out2");
    ASSERT_EQ(Cli({"pack", "out1/m.slf", "one"}).status, 0);
    ASSERT_EQ(Cli({"pack", "out2/m.slf", "two"}).status, 0);
    // Packing over an existing library must give the same bytes as writing a new one.
    ASSERT_EQ(Cli({"pack", "out2/m.slf", "two"}).status, 0);  // over itself
    EXPECT_EQ(fx::ReadFile(dir / "out1/m.slf"), fx::ReadFile(dir / "out2/m.slf"));
}

// Each refusal names the file, exits with its code and writes nothing: an
// old library stays byte for byte.
TEST_F(SlfWrite, PackRefusesWhatTheGameCannotRead) {
    struct Case {
        const char* name;
        // Fills the tree, which already exists as an empty folder when this runs.
        std::function<void(const std::string& tree)> make;
        std::vector<std::string> extra;
        rc code;
        std::string named;  // in the message
    };
    // 200 + 1 + 60 makes 261 bytes, too long for an entry name, while both parts stay within the
    // 255 bytes a Linux file system commonly allows for one name.
    const std::string longName = std::string(200, 'n') + "/" + std::string(60, 'm');
    const Case cases[] = {
        {"PathWithoutBackslash",
         [](const std::string& t) { Put(t + "/a", "a"); },
         {"--path", "data"},
         rc::kBadLibraryPath,
         "data"},
        {"NoFile", [](const std::string& t) { fs::create_directories(t + "/empty/sub"); }, {}, rc::kNoEntries, "tree"},
        {"NamesEqualButForCase",
         [](const std::string& t) {
             Put(t + "/Sub/A.sti", "1");
             Put(t + "/sub/a.sti", "2");
         },
         {},
         rc::kDuplicateEntry,
         "a.sti"},
        {"NotUtf8", [](const std::string& t) { Put(t + "/bad\xff.sti", "x"); }, {}, rc::kBadEntryName, "bad"},
        {"LongerThan255Bytes",
         [&](const std::string& t) { Put(t + "/" + longName, "x"); },
         {},
         rc::kBadEntryName,
         "mmm"},
        {"CannotBeRead",
         [](const std::string& t) {
             Put(t + "/ok.txt", "x");
             // A link to nothing appears in the folder's listing but cannot be opened, which gives
             // an unreadable file even when the tests run as root.
             fs::create_symlink("nowhere", t + "/gone.txt");
         },
         {},
         rc::kCannotReadInput,
         "gone.txt"},
        {"NoPlainFile",
         [](const std::string& t) {
             Put(t + "/ok.txt", "x");
             // Opening a pipe for reading waits until a writer comes. A packer that opened it
             // without looking at its kind would hang here instead of failing.
             ASSERT_EQ(::mkfifo((t + "/pipe").c_str(), 0644), 0);
         },
         {},
         rc::kCannotReadInput,
         "pipe"},
        {"NothingChanged",
         [](const std::string& t) { Put(t + "/a.txt", "same"); },
         {"--changed-from", "tree"},
         rc::kNoEntries,
         "tree"},
    };
    for (const Case& c : cases) {
        // A fresh folder for each case, so no file of one tree can cause the refusal of the next.
        fx::TempDir scene;
        const std::string tree = scene / "tree";
        fs::create_directories(tree);
        c.make(tree);
        // A valid library stands at the target beforehand. Finding it unchanged afterwards shows
        // that the refusal came before the old file was touched.
        const fx::Bytes old = Build("", {{"old.txt", "old"}});
        fx::WriteFile(scene / "lib.slf", old);
        std::vector<std::string> args = {"pack", "lib.slf", "tree"};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        const fx::CliOutcome o = fx::RunCli(args, scene.path());
        EXPECT_EQ(o.Result(), c.code) << c.name << ": " << o.err;
        EXPECT_NE(o.err.find(c.named), std::string::npos) << c.name << ": " << o.err;
        EXPECT_NE(o.err.find("nothing was written"), std::string::npos) << c.name << ": " << o.err;
        EXPECT_EQ(fx::ReadFile(scene / "lib.slf"), old) << c.name;
    }
}

// A library inside the folder being packed would count among its own input files, so this must be
// refused and leave no file behind.
TEST_F(SlfWrite, PackRefusesALibraryInsideTheFolder) {
    Put(dir / "mod/a.txt", "a");
    const fx::CliOutcome o = Cli({"pack", "mod/mod.slf", "mod"});
    EXPECT_NE(o.status, 0);
    EXPECT_FALSE(fs::exists(dir / "mod/mod.slf"));
}

// --changed-from: only what BASE lacks or holds other bytes of, BASE's
// names looked up as the game looks them up.
TEST_F(SlfWrite, PackChangedFromAFolderOrALibrary) {
    Put(dir / "mod/Interface/Same.sti", "same");
    // "new bytes" and "old bytes" have the same length, so comparing sizes is not enough to find
    // this change. grown.sti covers the other case, where the size differs.
    Put(dir / "mod/Interface/changed.sti", "new bytes");
    Put(dir / "mod/Interface/grown.sti", "same+");
    Put(dir / "mod/added.txt", "added");
    // The game's library, with names in other letter case and an old copy
    // of changed.sti that holds the new bytes (the game does not read it).
    fx::WriteFile(dir / "game.slf", Build("INTERFACE\\", {{"SAME.STI", "same"},
                                                          {"Changed.sti", "new bytes", 1},
                                                          {"Changed.sti", "old bytes"},
                                                          {"grown.sti", "same"}}));
    Put(dir / "base/interface/same.sti", "same");
    Put(dir / "base/interface/CHANGED.STI", "old bytes");
    Put(dir / "base/interface/grown.sti", "same");
    // The library and the folder describe the same base, so both must give the same result. The
    // second round also replaces the out.slf of the first.
    for (const char* base : {"game.slf", "base"}) {
        const fx::CliOutcome o = Cli({"pack", "out.slf", "mod", "--changed-from", base});
        ASSERT_EQ(o.status, 0) << base << ": " << o.err;
        const Library lib = Read(dir / "out.slf");
        ExpectWellFormed(lib, base);
        EXPECT_EQ(Listing(lib), "added.txt=added Interface\\changed.sti=new bytes Interface\\grown.sti=same+") << base;
    }
}

TEST_F(SlfWrite, AddDeleteRenameKeepTheIndexSortedWithOneCurrentEntryAName) {
    // Two current copies of a.sti (the game reads the later), an old copy
    // of b.sti, a deleted z.
    fx::WriteFile(
        dir / "lib.slf",
        Build("gfx\\",
              {{"b.sti", "b old", 1}, {"a.sti", "a first"}, {"b.sti", "b"}, {"A.STI", "a later"}, {"z", "gone", 255}}));
    // Added with -C work, this file is stored as tiles\New.sti: the name is taken relative to that
    // folder.
    Put(dir / "work/tiles/New.sti", "new");
    // Equal to b.sti but for case, so adding it must replace the current entry and take over the
    // new spelling, while the old copy stays.
    Put(dir / "B.STI", "B replaced");
    struct Step {
        std::vector<std::string> args;
        std::string listing;
    };
    // The steps build on each other, and each listing is the full index after its step. The first
    // already drops "a first", the earlier of two current copies. Names may be given with the
    // library path, as in gfx/tiles/new.sti, or without it, and with either slash. The rename to
    // c.sti moves the entry behind b.sti, and the deletion leaves the old copy and the deleted z
    // in place.
    const Step steps[] = {
        {{"add", "lib.slf", "-C", "work", "work/tiles/New.sti"},
         "A.STI=a later b.sti=b old(1) b.sti=b tiles\\New.sti=new z=gone(255)"},
        {{"add", "lib.slf", "B.STI"}, "A.STI=a later b.sti=b old(1) B.STI=B replaced tiles\\New.sti=new z=gone(255)"},
        {{"rename", "lib.slf", "gfx/tiles/new.sti", "gfx\\Tiles\\Newer.sti"},
         "A.STI=a later b.sti=b old(1) B.STI=B replaced Tiles\\Newer.sti=new z=gone(255)"},
        {{"rename", "lib.slf", "a.sti", "c.sti"},
         "b.sti=b old(1) B.STI=B replaced c.sti=a later Tiles\\Newer.sti=new z=gone(255)"},
        {{"delete", "lib.slf", "TILES/*", "b.sti"}, "b.sti=b old(1) c.sti=a later z=gone(255)"},
    };
    for (const Step& s : steps) {
        const fx::CliOutcome o = Cli(s.args);
        // ASSERT, since a failed step would make all the later listings wrong as well.
        ASSERT_EQ(o.status, 0) << s.args[0] << ": " << o.err;
        const Library lib = Read(dir / "lib.slf");
        ExpectWellFormed(lib, s.args[0]);
        EXPECT_EQ(lib.path, "gfx\\");
        EXPECT_EQ(Listing(lib), s.listing) << s.args[0] << " " << s.args[2];
    }
}

TEST_F(SlfWrite, EditRefusalsChangeNothing) {
    // c.sti exists as an old copy only, which deletion must treat as no entry at all.
    const fx::Bytes old = Build("", {{"a.sti", "a"}, {"b.sti", "b"}, {"c.sti", "c old", 1}});
    Put(dir / "A.STI", "A");
    Put(dir / "other/a.sti", "a2");
    struct Case {
        const char* name;
        std::vector<std::string> args;
        rc code;
    };
    // Several cases mix a valid part with a bad one. Deleting a.sti together with nothing* must
    // leave a.sti in place, because a command is carried out whole or not at all.
    const Case cases[] = {
        {"DeleteOfNoEntry", {"delete", "lib.slf", "a.sti", "nothing*"}, rc::kNoSuchEntry},
        {"DeleteOfAnOldCopyOnly", {"delete", "lib.slf", "c.sti"}, rc::kNoSuchEntry},
        {"DeleteOfEveryCurrentEntry", {"delete", "lib.slf", "*.sti"}, rc::kNoEntries},
        {"RenameOverAnEntry", {"rename", "lib.slf", "a.sti", "B.sti"}, rc::kEntryExists},
        {"RenameOfNoEntry", {"rename", "lib.slf", "x.sti", "y.sti"}, rc::kNoSuchEntry},
        {"RenameToABadName", {"rename", "lib.slf", "a.sti", "../a.sti"}, rc::kBadEntryName},
        {"AddOneNameTwice", {"add", "lib.slf", "A.STI", "other/a.sti"}, rc::kDuplicateEntry},
        {"AddFromOutsideTheBase", {"add", "lib.slf", "-C", "other", "A.STI"}, rc::kBadEntryName},
        {"AddOfNoFile", {"add", "lib.slf", "missing.sti"}, rc::kFileNotFound},
        {"AddOfTheLibraryItself", {"add", "lib.slf", "lib.slf"}, rc::kCannotReadInput},
        {"NoLibrary", {"delete", "missing.slf", "a.sti"}, rc::kFileNotFound},
    };
    for (const Case& c : cases) {
        // Written anew for each case, so a change let through by one cannot disturb the next.
        fx::WriteFile(dir / "lib.slf", old);
        const fx::CliOutcome o = Cli(c.args);
        EXPECT_EQ(o.Result(), c.code) << c.name << ": " << o.err;
        EXPECT_FALSE(o.err.empty()) << c.name;
        EXPECT_EQ(fx::ReadFile(dir / "lib.slf"), old) << c.name;
    }
}

TEST_F(SlfWrite, TheLaterOfTwoCurrentEntriesIsTheOneRead) {
    const fx::Bytes tiles = fx::ReadFile(std::string(VELMORA_SOURCE_DIR) + "/samples/tiles.sti");
    const fx::Bytes picture = fx::TrueColorSti(3, 2, {1, 2, 3, 4, 5, 6});
    // The two images carry one name in different letter case, with another entry between them. The
    // later one has to win whatever case is asked for.
    std::vector<fx::SlfEntry> entries = {{"pic.sti", tiles}, {"x.txt", {'x'}}, {"PIC.STI", picture}};
    fx::WriteFile(dir / "lib.slf", fx::Slf("", entries));
    const fx::CliOutcome info = Cli({"info", "lib.slf:pic.sti"});
    ASSERT_EQ(info.status, 0) << info.err;
    // Gives the reference: the same image is written as a file of its own, and info runs on that.
    const fx::CliOutcome alone = [&] {
        fx::WriteFile(dir / "later.sti", picture);
        return Cli({"info", "later.sti"});
    }();
    // The same fields as the later image standing alone, but for its name.
    auto fields = [](std::string s) { return s.substr(s.find('\n')); };
    // The first line of the output names the image and is left out of the comparison. The helper
    // needs a line break in the text, as substr throws if none is found.
    EXPECT_EQ(fields(info.out), fields(alone.out));

    // Asked for as "Pic.sti", in neither stored spelling. The file has to take the name of the
    // entry that was chosen, PIC.STI.
    ASSERT_EQ(Cli({"extract", "lib.slf", "-C", "out", "Pic.sti"}).status, 0);
    EXPECT_EQ(fx::ReadFile(dir / "out/PIC.STI"), picture);
    EXPECT_FALSE(fs::exists(dir / "out/pic.sti"));
    EXPECT_FALSE(fs::exists(dir / "out/x.txt"));
}

TEST_F(SlfWrite, ExtractOfNamesWritesOnlyThoseUnderTheirFolders) {
    fx::WriteFile(
        dir / "lib.slf",
        Build("data\\",
              {{"Interface\\a.sti", "a"}, {"interface\\B.sti", "b"}, {"tiles\\c.sti", "c"}, {"readme.txt", "r"}}));
    // One pattern includes the library path and the other leaves it out, and both must match.
    // Letter case is ignored in matching but kept in the folders written, so Interface and
    // interface become two folders.
    const fx::CliOutcome o = Cli({"extract", "lib.slf", "-C", "out", "data/INTERFACE/*", "readme.txt"});
    ASSERT_EQ(o.status, 0) << o.err;
    std::vector<std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(dir / "out"))
        if (e.is_regular_file()) files.push_back(fs::relative(e.path(), dir / "out").string());
    // The order in which a folder is walked is not specified, so the names are sorted before the
    // comparison.
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"data/Interface/a.sti", "data/interface/B.sti", "data/readme.txt"}));
    EXPECT_EQ(fx::ReadText(dir / "out/data/interface/B.sti"), "b");

    const fx::CliOutcome none = Cli({"extract", "lib.slf", "-C", "none", "tiles/*", "nothing.sti"});
    EXPECT_EQ(none.Result(), rc::kNoSuchEntry);
    EXPECT_NE(none.err.find("nothing.sti"), std::string::npos);
    EXPECT_FALSE(fs::exists(dir / "none/data/tiles/c.sti"));
}

TEST_F(SlfWrite, DiffOfFoldersAndLibraries) {
    Put(dir / "a/Interface/Same.sti", "same");
    Put(dir / "a/Interface/changed.sti", "one");
    Put(dir / "a/gone.txt", "gone");
    Put(dir / "b/interface/SAME.STI", "same");
    Put(dir / "b/interface/changed.sti", "two");
    Put(dir / "b/Zz/new.txt", "new");
    Put(dir / "b/aa.txt", "new too");
    ASSERT_EQ(Cli({"pack", "a.slf", "a"}).status, 0);
    ASSERT_EQ(Cli({"pack", "b.slf", "b"}).status, 0);
    // "+" stands for a name only on the right, "-" for one only on the left and "M" for other data
    // under the same name. Names are shown in lower case with forward slashes and sorted in that
    // form. Same.sti differs in letter case alone and is not reported.
    const std::string expected = "+ aa.txt\n- gone.txt\nM interface/changed.sti\n+ zz/new.txt\n";
    for (const auto& [left, right] : std::vector<std::pair<std::string, std::string>>{
             {"a", "b"}, {"a.slf", "b"}, {"a", "b.slf"}, {"a.slf", "b.slf"}}) {
        const fx::CliOutcome o = Cli({"diff", left, right});
        // As with the usual diff, 1 means differences were found and 0 that there were none.
        EXPECT_EQ(o.status, 1) << left << " " << right << ": " << o.err;
        EXPECT_EQ(o.out, expected) << left << " " << right;
    }
    // A folder against itself, then against the library packed from it.
    for (const char* same : {"a", "a.slf"}) {
        const fx::CliOutcome o = Cli({"diff", "a", same});
        EXPECT_EQ(o.status, 0) << o.err;
        EXPECT_EQ(o.out, "");
    }
    const fx::CliOutcome json = Cli({"diff", "a.slf", "b", "--json"});
    EXPECT_EQ(json.status, 1);
    const auto doc = nlohmann::json::parse(json.out);
    EXPECT_EQ(doc["differences"].size(), 4u);
    // The JSON keeps the order of the text, so index 2 is its third line.
    EXPECT_EQ(doc["differences"][2]["change"], "M");
    EXPECT_EQ(doc["differences"][2]["name"], "interface/changed.sti");

    const fx::CliOutcome missing = Cli({"diff", "a", "missing"});
    EXPECT_EQ(missing.Result(), rc::kNotFolderOrLibrary);
    // With an error nothing may go to standard output, where it could be mistaken for a result.
    EXPECT_EQ(missing.out, "");
    // A pipe is neither a folder nor a library.
    ASSERT_EQ(::mkfifo((dir / "pipe.slf").c_str(), 0600), 0);
    EXPECT_EQ(Cli({"diff", "pipe.slf", "a"}).Result(), rc::kNotFolderOrLibrary);
    fx::WriteText(dir / "not.slf", "no library");
    EXPECT_EQ(Cli({"diff", "not.slf", "a"}).Result(), rc::kNotLibrary);
    Put(dir / "c/A.txt", "1");
    Put(dir / "c/a.TXT", "2");
    // Two names equal but for case cannot both be looked up without regard to case, so such a
    // folder is refused.
    EXPECT_EQ(Cli({"diff", "c", "a"}).Result(), rc::kDuplicateEntry);
}

// A name with a line break or another control character (only a hostile
// library holds one: pack refuses them) stays on its one line, escaped; the
// JSON keeps the name itself. (It once split "- a<LF>b.txt" over two lines.)
TEST_F(SlfWrite, DiffKeepsEachDifferenceOnItsLine) {
    fx::WriteFile(dir / "odd.slf", Build("", {{"a\nb.txt", "1"}, {"tab\there.txt", "2"}, {"bell\x07.txt", "3"}}));
    // An empty folder is valid for diff. Against it all three entries count as missing on the
    // right.
    fs::create_directories(dir / "empty");
    const fx::CliOutcome o = Cli({"diff", "odd.slf", "empty"});
    EXPECT_EQ(o.status, 1) << o.err;
    // The doubled backslashes here are single ones in the output: a line feed is shown as \n, a
    // tab as \t and the bell as \x07.
    EXPECT_EQ(o.out, "- a\\nb.txt\n- bell\\x07.txt\n- tab\\there.txt\n");
    const fx::CliOutcome json = Cli({"diff", "odd.slf", "empty", "--json"});
    const auto doc = nlohmann::json::parse(json.out);
    ASSERT_EQ(doc["differences"].size(), 3u);
    EXPECT_EQ(doc["differences"][0]["name"], "a\nb.txt");
}

// The game's lookup in diff: only the entry the game reads counts.
TEST_F(SlfWrite, DiffSeesTheLibraryAsTheGameDoes) {
    fx::WriteFile(dir / "lib.slf",
                  Build("Data\\", {{"a.sti", "first"}, {"A.STI", "later"}, {"b.sti", "old", 1}, {"c.sti", "x", 255}}));
    // The data equals the second entry of that name, "later". A diff that took the first would
    // report a change, and one that counted b.sti or c.sti would report extra names.
    Put(dir / "tree/data/a.sti", "later");
    const fx::CliOutcome o = Cli({"diff", "tree", "lib.slf"});
    EXPECT_EQ(o.status, 0) << o.out << o.err;
}

// Memory does not grow with the data: a tree of 16 MB and one of 256 MB
// (sparse files) pack with the same peak memory, within a few MB.
TEST_F(SlfWrite, PackMemoryDoesNotGrowWithTheData) {
    // Packs a tree of four equal files in a process of its own and returns the most memory that
    // process held, in kilobytes as Linux counts them.
    auto peakKb = [&](const std::string& tree, std::uint64_t megabytes) {
        fs::create_directories(dir / tree);
        for (int i = 0; i < 4; ++i) {
            const std::string f = dir / tree + "/part" + std::to_string(i) + ".bin";
            fx::WriteText(f, "head");
            // Extends the file with zeros that take no room on disk where sparse files are
            // supported. For 16 MB each of the four files becomes 4 MB.
            fs::resize_file(f, megabytes / 4 * 1024 * 1024);
        }
        const pid_t pid = ::fork();
        if (pid == 0) {
            // _exit leaves the child at once, without running the test program's exit handlers or
            // writing out its buffers a second time.
            if (::chdir(dir.path().c_str()) != 0) _exit(127);
            const std::string out = tree + ".slf";
            ::execl(VELMORA_CLI, "velmora-cli", "pack", out.c_str(), tree.c_str(), static_cast<char*>(nullptr));
            // Reached only if execl failed, as a successful call does not return.
            _exit(127);
        }
        int status = 0;
        rusage usage{};
        ::wait4(pid, &status, 0, &usage);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << tree;
        // Shows that all the data was really packed: for 16 MB the file must have 16,777,216 + 532
        // + 1,120 = 16,778,868 bytes.
        EXPECT_EQ(fs::file_size(dir / tree + ".slf"), megabytes * 1024 * 1024 + 532 + 4 * 280);
        // Removed right away, so the large output does not stay on disk for the rest of the test.
        fs::remove(dir / tree + ".slf");
        // wait4 gives the figures of this one child, so the second measurement is not mixed with
        // the first.
        return usage.ru_maxrss;
    };
    const long small = peakKb("small", 16);
    const long large = peakKb("large", 256);
    std::printf("[ memory ] pack of 16 MB: %ld KB at most, of 256 MB: %ld KB at most\n", small, large);
    // The margin is 4 MB for 240 MB more data. Holding even one of the 64 MB files in memory would
    // go far beyond it.
    EXPECT_LT(large, small + 4 * 1024);
#if !defined(__SANITIZE_ADDRESS__)
    // (The address sanitizer's own memory, some 70 MB, is resident too.)
    EXPECT_LT(large, 64 * 1024);
#endif
}

}  // namespace

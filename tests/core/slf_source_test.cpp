// The library commands' own pieces, tested without the executable: the
// LIB.slf:ENTRY form, opening an STI from inside a library, and the checks of
// entry names before unpacking.
//
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/Commands.h"
#include "formats/FileIo.h"
#include "formats/Slf.h"
#include "platform/Text.h"
#include "support/Fixtures.h"

namespace slfcli {
using ::IsLibrarySource;
using ::OpenStiSource;
using ::SplitEntryPath;
using ::SplitLibrarySource;
std::vector<std::string> complaints;

// Records the complaints of the commands (their lines on standard error,
// without the program's name) for the length of a test.
struct RecordComplaints {
    RecordComplaints() {
        complaints.clear();
        testing::internal::CaptureStderr();
    }
    ~RecordComplaints() { (void)testing::internal::GetCapturedStderr(); }
    // The complaints so far; standard error is captured on.
    void Take() {
        std::istringstream lines(testing::internal::GetCapturedStderr());
        for (std::string line; std::getline(lines, line);)
            complaints.push_back(line.rfind("velmora-cli: ", 0) == 0 ? line.substr(13) : line);
        testing::internal::CaptureStderr();
    }
};
}  // namespace slfcli

namespace {

struct SplitCase {
    const char* source;
    bool isLibrary;
    const char* library;
    const char* entry;
};

std::ostream& operator<<(std::ostream& os, const SplitCase& c) { return os << fx::Shown(c.source); }

class SlfSourceSplit : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SlfSourceSplit, SplitsAtTheFirstColonAfterSlf) {
    const SplitCase& c = GetParam();
    std::string library, entry;
    EXPECT_EQ(slfcli::IsLibrarySource(c.source), c.isLibrary);
    ASSERT_EQ(slfcli::SplitLibrarySource(c.source, library, entry), c.isLibrary);
    if (c.isLibrary) {
        EXPECT_EQ(library, c.library);
        EXPECT_EQ(entry, c.entry);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SlfSourceSplit,
                         ::testing::Values(SplitCase{"lib.slf:a.sti", true, "lib.slf", "a.sti"},
                                           SplitCase{"/x/LIB.SLF:tiles\\a.sti", true, "/x/LIB.SLF", "tiles\\a.sti"},
                                           SplitCase{"a:b.slf:c:d", true, "a:b.slf", "c:d"},
                                           SplitCase{"lib.slf:", true, "lib.slf", ""},
                                           SplitCase{"lib.slf", false, "", ""}, SplitCase{"a.sti", false, "", ""},
                                           SplitCase{"lib.slfx:a.sti", false, "", ""},
                                           SplitCase{"c:\\lib.slf", false, "", ""}, SplitCase{"sl:f", false, "", ""}));

struct NameCase {
    const char* name;
    std::vector<std::string> parts;  // empty: refused
};

std::ostream& operator<<(std::ostream& os, const NameCase& c) { return os << fx::Shown(c.name); }

class SlfEntryPath : public ::testing::TestWithParam<NameCase> {};

TEST_P(SlfEntryPath, SplitsSafeNamesAndRefusesTheRest) {
    std::vector<std::string> parts;
    std::string why = slfcli::SplitEntryPath(GetParam().name, parts);
    if (GetParam().parts.empty()) {
        EXPECT_NE(why, "") << GetParam().name;
    } else {
        EXPECT_EQ(why, "");
        EXPECT_EQ(parts, GetParam().parts);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SlfEntryPath,
                         ::testing::Values(NameCase{"a.sti", {"a.sti"}},
                                           NameCase{"tiles\\grass.sti", {"tiles", "grass.sti"}},
                                           NameCase{"a/b\\c", {"a", "b", "c"}}, NameCase{"a..b\\..c", {"a..b", "..c"}},
                                           NameCase{"xy:z", {"xy:z"}}, NameCase{"x:y", {}},
                                           NameCase{"ab:\\c", {"ab:", "c"}}, NameCase{"", {}}, NameCase{"..", {}},
                                           NameCase{"a\\..", {}}, NameCase{"..\\a", {}}, NameCase{"a/../b", {}},
                                           NameCase{"\\a", {}}, NameCase{"/a", {}}, NameCase{"C:\\a", {}},
                                           NameCase{"z:a", {}}, NameCase{"a\\\\b", {}}, NameCase{"a\\", {}},
                                           NameCase{".", {}}, NameCase{"a\\.\\b", {}}));

class SlfStiSource : public ::testing::Test {
protected:
    void SetUp() override {
        fx::Sti sti;
        sti.pages = {fx::SolidPage(10, 20, 5), fx::SolidPage(4, 4, 1)};
        // Two current entries of grass.sti: the game reads the later, the
        // image (the earlier is no image).
        lib_ = fx::Slf("tiles\\",
                       {{"readme.txt", {'h', 'i'}}, {"grass.sti", {'o', 'l', 'd'}}, {"grass.sti", sti.Build()}});
        fx::WriteFile(dir_ / "lib.slf", lib_);
    }
    slfcli::RecordComplaints record_;
    fx::TempDir dir_;
    fx::Bytes lib_;
    // Where fx::Slf put entry 2: after the header, entry 0's two bytes and
    // entry 1's three.
    static constexpr std::int32_t kGrassOffset = 532 + 2 + 3;
};

TEST_F(SlfStiSource, NamesTheImageAfterTheEntry) {
    for (const char* entry : {"tiles\\grass.sti", "tiles/GRASS.sti", "grass.STI"}) {
        TSti sti;
        EXPECT_EQ(slfcli::OpenStiSource(dir_ / "lib.slf:" + entry, sti), rc::kOk) << entry;
        EXPECT_EQ(sti.FileName, "tiles\\grass.sti") << entry;
    }
}

TEST_F(SlfStiSource, OpensTheLaterOfTwoCurrentEntriesAtItsOffset) {
    TSti sti;
    EXPECT_EQ(slfcli::OpenStiSource(dir_ / "lib.slf:grass.sti", sti), rc::kOk);
    EXPECT_EQ(sti.BaseOffset, kGrassOffset);
    EXPECT_EQ(sti.Pages().Count(), 2);
    record_.Take();
    EXPECT_TRUE(slfcli::complaints.empty());
}

// A listed name is looked up as the game looks it up: an entry whose name
// without the library path reads as another entry's listed name does not
// take its place; the name without the path still finds an entry of its own.
TEST(SlfGameEntry, TheListedNameBeforeTheNameWithoutThePath) {
    fx::TempDir dir;
    fx::WriteFile(dir / "lib.slf", fx::Slf("tiles\\", {{"grass.sti", {'a'}}, {"tiles\\grass.sti", {'b'}}}));
    TSlf slf;
    ASSERT_EQ(slf.Open(dir / "lib.slf", 0), rc::kOk);
    EXPECT_EQ(slf.GameEntry("tiles\\grass.sti"), 0);
    EXPECT_EQ(slf.GameEntry("TILES/tiles/grass.sti"), 1);
    EXPECT_EQ(slf.GameEntry("grass.sti"), 0);
    EXPECT_EQ(slf.GameEntry("rock.sti"), -1);
}

TEST_F(SlfStiSource, MissingEntryOrLibrary) {
    TSti sti;
    sti.FileName = "before";
    EXPECT_EQ(slfcli::OpenStiSource(dir_ / "lib.slf:tiles\\nope.sti", sti), rc::kNoSuchPage);
    EXPECT_EQ(sti.FileName, "before");
    record_.Take();
    ASSERT_EQ(slfcli::complaints.size(), 1u);
    EXPECT_NE(slfcli::complaints[0].find("tiles\\nope.sti"), std::string::npos) << slfcli::complaints[0];
    // The bare name of another entry is no match for a path.
    EXPECT_EQ(slfcli::OpenStiSource(dir_ / "lib.slf:other\\grass.sti", sti), rc::kNoSuchPage);
    EXPECT_EQ(slfcli::OpenStiSource(dir_ / "gone.slf:grass.sti", sti), rc::kFileNotFound);
}

}  // namespace

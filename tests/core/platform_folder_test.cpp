// The folder listing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>

#include "platform/Folder.h"
#include "platform/Paths.h"
#include "platform/PlatformError.h"
#include "support/Fixtures.h"

namespace {

namespace fs = std::filesystem;

// The temporary stream closes at the end of the statement, so the file is complete on return. The
// parent folder must exist already, as no failure is reported.
void Touch(const std::string& path) { std::ofstream(path) << "x"; }

struct MaskCase {
    const char* name;
    const char* mask;
    bool match;
};

std::ostream& operator<<(std::ostream& os, const MaskCase& c) {
    return os << fx::Shown(c.name) << " ~ " << fx::Shown(c.mask);
}

class MaskTest : public ::testing::TestWithParam<MaskCase> {};

// Both strings are streamed on failure, because the verdict alone would not tell which pair was
// wrong.
TEST_P(MaskTest, Matches) {
    EXPECT_EQ(MatchesMask(GetParam().name, GetParam().mask), GetParam().match)
        << GetParam().name << " ~ " << GetParam().mask;
}

// "?" stands for exactly one character, ";" separates alternative masks, and "*.*" also takes
// names without a dot, such as readme. The mask "a*c*.bmp" still needs its dot, so abcbmp fails.
// The last case has many stars and no final c: a matcher that tries every way to split the name
// would take exponentially long there.
INSTANTIATE_TEST_SUITE_P(Table, MaskTest,
                         ::testing::Values(MaskCase{"tiles.sti", "*.sti", true}, MaskCase{"TILES.STI", "*.sti", true},
                                           MaskCase{"a.Sti", "*.STI", true}, MaskCase{"a.sti.bak", "*.sti", false},
                                           MaskCase{"a.stix", "*.sti", false}, MaskCase{"sti", "*.sti", false},
                                           MaskCase{".sti", "*.sti", true}, MaskCase{"readme", "*.*", true},
                                           MaskCase{"a.b.c", "*.*", true}, MaskCase{"x", "*", true},
                                           MaskCase{"ab.bmp", "a?.bmp", true}, MaskCase{"a.bmp", "a?.bmp", false},
                                           MaskCase{"abc.bmp", "a*c*.bmp", true}, MaskCase{"abcbmp", "a*c*.bmp", false},
                                           MaskCase{"a.bmp", "*.sti;*.bmp", true},
                                           MaskCase{"aaaaaaaaaaaaaaaaaaaaaaaaaaaaab", "*a*a*a*a*a*a*a*a*c", false}));

class FolderTest : public ::testing::Test {
protected:
    // Besides the wanted files the folder gets entries whose names fit "*.sti" but must stay out:
    // a hidden file, a real folder and a link to a folder. GoogleTest makes a new fixture for each
    // test, so no test sees the changes of another.
    void SetUp() override {
        Touch(dir / "b.sti");
        // Together with a.sti below this needs a file system that tells upper from lower case.
        Touch(dir / "A.STI");
        Touch(dir / "c.Sti");
        Touch(dir / "a.sti");
        Touch(dir / "pic.bmp");
        Touch(dir / ".hidden.sti");
        Touch(dir / "notes.txt");
        fs::create_directory(dir / "folder.sti");
        fs::create_directory(dir / "sub");
        Touch(dir / "sub/inner.sti");
        fs::create_symlink(dir / "b.sti", dir / "link.sti");
        fs::create_symlink(dir / "sub", dir / "dirlink.sti");
    }
    fx::TempDir dir;
};

TEST_F(FolderTest, ListsMatchingPlainFilesSortedIgnoringCase) {
    TFolderListing list;
    list.SetMask("*.sti");
    list.SetDirectory(dir.path());
    // The link to a file counts as a plain file. A.STI and a.sti are equal when case is ignored,
    // yet their order is fixed, upper case first.
    EXPECT_EQ(list.Items(), (std::vector<std::string>{"A.STI", "a.sti", "b.sti", "c.Sti", "link.sti"}));
    list.SetMask("*.BMP");
    EXPECT_EQ(list.Items(), (std::vector<std::string>{"pic.bmp"}));
    list.SetMask("*.*");
    // Five .sti names, pic.bmp and notes.txt. The folders and the link to one are not counted.
    EXPECT_EQ(list.Items().size(), 7u);  // every plain file, without the hidden one
}

TEST_F(FolderTest, EnteringAFolderMakesItCurrent) {
    TFolderListing list;
    // A new listing starts in the current folder of the process. equivalent compares the folders
    // themselves, so a path spelled differently or through a link still passes.
    EXPECT_TRUE(fs::equivalent(list.Directory(), fs::current_path()));
    EXPECT_EQ(list.Mask(), "*.*");

    list.SetDirectory(dir.path());
    EXPECT_TRUE(fs::equivalent(GetCurrentDir(), dir.path()));
    EXPECT_TRUE(fs::equivalent(list.Directory(), dir.path()));
    // The directory is kept as an absolute path, which lets Refresh find it after the current
    // folder has changed.
    EXPECT_EQ(list.Directory().front(), '/');

    // A relative name is taken from the current folder.
    list.SetMask("*.sti");
    list.SetDirectory("sub");
    EXPECT_TRUE(fs::equivalent(GetCurrentDir(), dir / "sub"));
    EXPECT_TRUE(fs::equivalent(list.Directory(), dir / "sub"));
    EXPECT_EQ(list.Items(), (std::vector<std::string>{"inner.sti"}));

    // Refresh enters the folder again after someone else moved away, and
    // lists it anew.
    SetCurrentDir(dir.path());
    Touch(dir / "sub/new.sti");
    list.Refresh();
    EXPECT_TRUE(fs::equivalent(GetCurrentDir(), dir / "sub"));
    EXPECT_EQ(list.Items(), (std::vector<std::string>{"inner.sti", "new.sti"}));

    // An empty folder name changes nothing.
    list.SetDirectory("");
    EXPECT_TRUE(fs::equivalent(list.Directory(), dir / "sub"));
}

TEST_F(FolderTest, FoldersDifferingInCaseAreTwoFolders) {
    fs::create_directory(dir / "Art");
    fs::create_directory(dir / "art");
    Touch(dir / "Art/upper.sti");
    Touch(dir / "art/lower.sti");
    TFolderListing list;
    list.SetMask("*.sti");
    list.SetDirectory(dir / "Art");
    // A shortcut that compared folder names without regard to case would take this for the folder
    // already listed and keep showing upper.sti.
    list.SetDirectory(dir / "art");
    list.Refresh();
    EXPECT_EQ(list.Items(), (std::vector<std::string>{"lower.sti"}));
}

TEST_F(FolderTest, FolderIsReadOnceWhenItsItemsAreAskedFor) {
    TFolderListing list;
    list.SetMask("*.bmp");
    list.SetDirectory(dir / "sub");
    list.SetMask("*.sti");
    list.Refresh();
    // The file is made after the last change but before the first call of Items, so it appears
    // only if the reading was put off until then.
    Touch(dir / "sub/later.sti");
    // Read now, after every change: the folder as it is, with the last mask.
    EXPECT_EQ(list.Items(), (std::vector<std::string>{"inner.sti", "later.sti"}));
    // Not read again until something changes.
    Touch(dir / "sub/latest.sti");
    EXPECT_EQ(list.Items(), (std::vector<std::string>{"inner.sti", "later.sti"}));
    list.Refresh();
    EXPECT_EQ(list.Items(), (std::vector<std::string>{"inner.sti", "later.sti", "latest.sti"}));
}

TEST_F(FolderTest, MissingFolderRaisesAndKeepsTheListing) {
    TFolderListing list;
    list.SetMask("*.sti");
    list.SetDirectory(dir.path());
    const std::string missing = dir / "gone";
    try {
        list.SetDirectory(missing);
        ADD_FAILURE();
    } catch (const EPlatformError& e) {
        const std::string message = e.what();
        EXPECT_NE(message.find("I/O error"), std::string::npos) << message;
        EXPECT_NE(message.find(missing), std::string::npos) << message;
    }
    // The failed change leaves all three as they were: the listing's directory, the current folder
    // of the process and the five matching items.
    EXPECT_TRUE(fs::equivalent(list.Directory(), dir.path()));
    EXPECT_TRUE(fs::equivalent(GetCurrentDir(), dir.path()));
    EXPECT_EQ(list.Items().size(), 5u);
    EXPECT_THROW(list.SetDirectory(dir / "a.sti"), EPlatformError);  // a file is no folder
}

TEST_F(FolderTest, RefreshOfAFolderThatWentAwayRaises) {
    TFolderListing list;
    list.SetDirectory(dir / "sub");
    // SetDirectory made sub the current folder, so the test steps out before deleting it. Refresh
    // then has to enter a folder that is gone.
    SetCurrentDir(dir.path());
    fs::remove_all(dir / "sub");
    EXPECT_THROW(list.Refresh(), EPlatformError);
}

}  // namespace

// Parts of paths, the current folder and the executable's path.
#include <gtest/gtest.h>

#include <fstream>
#include <ostream>

#include "platform/Paths.h"
#include "platform/PlatformError.h"
#include "support/Fixtures.h"

namespace {

// Checks how a path is cut into name, folder and extension, then the current folder and the
// program's own path. Each table row is one path with the expected result of four functions, and
// its flag picks the set of separators passed to all of them. The later tests touch the real file
// system, where the current folder is shared by the whole process and must be put back.
struct PathCase {
    const char* path;
    bool library;  // both kinds of slash
    const char* name;
    const char* folder;  // ExtractFilePath
    const char* dir;     // ExtractFileDir
    const char* ext;
};

std::ostream& operator<<(std::ostream& os, const PathCase& c) {
    return os << fx::Shown(c.path) << (c.library ? " in a library" : "");
}

class PathPartsTest : public ::testing::TestWithParam<PathCase> {};

TEST_P(PathPartsTest, Parts) {
    const PathCase& c = GetParam();
    const std::string_view delims = c.library ? kNameDelims : kHostDelims;
    // In each row the folder and the name joined give the path again. The third result is the
    // folder without its closing separator, except where that would empty a root such as "/" or
    // where two separators stand together, as in "a//".
    EXPECT_EQ(ExtractFileName(c.path, delims), c.name);
    EXPECT_EQ(ExtractFilePath(c.path, delims), c.folder);
    EXPECT_EQ(ExtractFileDir(c.path, delims), c.dir);
    EXPECT_EQ(ExtractFileExt(c.path, delims), c.ext);
}

// The extension starts at the last dot behind the last separator and includes the dot. So
// x.sti.sti gives .sti, a.d/file gives nothing, .hidden is all extension, and a closing dot is an
// extension by itself.
INSTANTIATE_TEST_SUITE_P(
    Table, PathPartsTest,
    ::testing::Values(PathCase{"/a/b.sti", false, "b.sti", "/a/", "/a", ".sti"},
                      PathCase{"/b.sti", false, "b.sti", "/", "/", ".sti"},
                      PathCase{"b.sti", false, "b.sti", "", "", ".sti"}, PathCase{"/", false, "", "/", "/", ""},
                      PathCase{"a//b", false, "b", "a//", "a//", ""},  // a separator after a separator stays
                      PathCase{"", false, "", "", "", ""},
                      PathCase{"/a.d/file", false, "file", "/a.d/", "/a.d", ""},          // dot in a folder only
                      PathCase{"/x/x.sti.sti", false, "x.sti.sti", "/x/", "/x", ".sti"},  // the last dot
                      PathCase{"/x/.hidden", false, ".hidden", "/x/", "/x", ".hidden"},
                      PathCase{"/x/name.", false, "name.", "/x/", "/x", "."},
                      PathCase{"a\\b.sti", false, "a\\b.sti", "", "", ".sti"},  // "\" is a plain character here
                      PathCase{"TILES\\ground.sti", true, "ground.sti", "TILES\\", "TILES", ".sti"},
                      PathCase{"a.b\\c", true, "c", "a.b\\", "a.b", ""},
                      PathCase{"a/b\\c.STI", true, "c.STI", "a/b\\", "a/b", ".STI"},
                      PathCase{"\\top.sti", true, "top.sti", "\\", "\\", ".sti"}));

TEST(PathsTest, ChangeFileExt) {
    EXPECT_EQ(ChangeFileExt("/out/tiles.bmp", ".txt"), "/out/tiles.txt");
    EXPECT_EQ(ChangeFileExt("/out/tiles", ".txt"), "/out/tiles.txt");
    EXPECT_EQ(ChangeFileExt("/out.d/tiles", ".txt"), "/out.d/tiles.txt");
    EXPECT_EQ(ChangeFileExt("/bin/velmora", ".ini"), "/bin/velmora.ini");
    // Only the last extension is replaced; an empty new one simply removes it.
    EXPECT_EQ(ChangeFileExt("x.sti.sti", ""), "x.sti");
    // With the backslash as a separator, the dot in A.B belongs to the folder, so c has no
    // extension and .bmp is appended.
    EXPECT_EQ(ChangeFileExt("A.B\\c", ".bmp", kNameDelims), "A.B\\c.bmp");
}

TEST(PathsTest, CurrentFolderAndFiles) {
    fx::TempDir dir;
    // Kept for the last line of the test, which moves the process back so that later tests do not
    // start in the temporary folder.
    const std::string before = GetCurrentDir();
    ASSERT_FALSE(before.empty());
    SetCurrentDir(dir.path());
    EXPECT_TRUE(std::filesystem::equivalent(GetCurrentDir(), dir.path()));
    std::ofstream(dir / "f.bmp") << "x";
    // The bare name is found only because the current folder was changed above.
    EXPECT_TRUE(FileExists("f.bmp"));
    EXPECT_TRUE(FileExists(dir / "f.bmp"));
    EXPECT_FALSE(FileExists(dir.path()));  // a folder is not a file
    EXPECT_FALSE(FileExists(dir / "none"));
    EXPECT_FALSE(FileExists(""));
    EXPECT_THROW(SetCurrentDir(dir / "missing"), EPlatformError);
    EXPECT_THROW(SetCurrentDir(dir / "f.bmp"), EPlatformError);
    EXPECT_TRUE(std::filesystem::equivalent(GetCurrentDir(), dir.path()));  // a failed change leaves the folder
    SetCurrentDir(before);
}

TEST(PathsTest, ExecutablePathIsThisProgram) {
    const std::string exe = ExecutablePath();
    // Must stop the test when the path is empty, since front() on an empty string is undefined.
    ASSERT_FALSE(exe.empty());
    EXPECT_EQ(exe.front(), '/');
    EXPECT_TRUE(FileExists(exe));
    // Ties the test to the name of the test program: renaming that binary makes this line fail. A
    // search is used, so text before or after the name is allowed.
    EXPECT_NE(ExtractFileName(exe).find("velmora_core_tests"), std::string::npos);
}

}  // namespace

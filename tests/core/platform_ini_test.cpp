// The INI file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/PlatformError.h"
#include "support/Child.h"
#include "support/Fixtures.h"

namespace {

namespace fs = std::filesystem;

// Binary mode keeps each \r, which the line-end checks depend on. A file that cannot be opened
// gives an empty string and no error.
std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Replaces the whole file and closes it within the statement, so a reader made on the next line
// sees all of the text.
void Spit(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

TEST(IniTest, MissingFileReadsDefaultsAndFirstWriteCreatesIt) {
    fx::TempDir dir;
    const std::string path = dir / "velmora.ini";
    // The object is made before its file exists, which must be no error: reads give the caller's
    // default and the first write creates the file.
    TIniFile ini(path);
    EXPECT_EQ(ini.ReadString("Main", "JA2Path", "none"), "none");
    EXPECT_EQ(ini.ReadInteger("Main", "WorkspaceColor", 3), 3);
    EXPECT_TRUE(ini.ReadBool("Main", "Transparent", true));
    EXPECT_FALSE(fs::exists(path));  // reading creates nothing

    ini.WriteString("Main", "Path", "/home/me/art");
    EXPECT_EQ(Slurp(path), "[Main]\nPath=/home/me/art\n");
    ini.WriteBool("Main", "Transparent", false);
    ini.WriteInteger("Main", "WorkspaceColor", -4);
    // New keys follow in the order of writing, and a boolean is stored as 0 or 1.
    EXPECT_EQ(Slurp(path), "[Main]\nPath=/home/me/art\nTransparent=0\nWorkspaceColor=-4\n");
    EXPECT_FALSE(ini.ReadBool("Main", "Transparent", true));
    EXPECT_EQ(ini.ReadInteger("Main", "WorkspaceColor", 0), -4);
}

TEST(IniTest, NamesMatchIgnoringCaseAndValuesAreTrimmed) {
    fx::TempDir dir;
    const std::string path = dir / "v.ini";
    // The value holds a second equals sign, so the line may be split only at the first. Line ends
    // are mixed on purpose: \r\n after the path, \n elsewhere.
    Spit(path, "[mAIN]\n  jA2pATH  =  C:\\Games\\JA2 = x  \r\nempty=\n");
    TIniFile ini(path);
    EXPECT_EQ(ini.ReadString("Main", "JA2Path", "d"), "C:\\Games\\JA2 = x");
    EXPECT_EQ(ini.ReadString("MAIN", "Empty", "d"), "");  // present but empty
    EXPECT_EQ(ini.ReadString("Other", "JA2Path", "d"), "d");

    ini.WriteString("main", "ja2path", "D:\\JA2");
    // The key is found regardless of case and keeps the spelling of the file. The blanks around it
    // go, but the line keeps its own \r\n and the other lines are untouched.
    EXPECT_EQ(Slurp(path), "[mAIN]\njA2pATH=D:\\JA2\r\nempty=\n");
    EXPECT_EQ(ini.ReadString("Main", "JA2Path", "d"), "D:\\JA2");
}

// One value text and what it gives as a number and as a boolean. The fallbacks of 7 and true occur
// as results where the text is no integer.
struct IntCase {
    const char* text;
    std::int32_t value;  // with the fallback 7
    bool asBool;         // with the fallback true
};

std::ostream& operator<<(std::ostream& os, const IntCase& c) { return os << fx::Shown(c.text); }

class IniIntegerTest : public ::testing::TestWithParam<IntCase> {};

// A boolean is read as a number, where anything but 0 is true. Words are not understood, so
// "false" gives the fallback, which is true here.
TEST_P(IniIntegerTest, ReadsIntegersAndBooleans) {
    fx::TempDir dir;
    const std::string path = dir / "v.ini";
    Spit(path, std::string("[Main]\nKey=") + GetParam().text + "\n");
    TIniFile ini(path);
    EXPECT_EQ(ini.ReadInteger("Main", "Key", 7), GetParam().value) << GetParam().text;
    EXPECT_EQ(ini.ReadBool("Main", "Key", true), GetParam().asBool) << GetParam().text;
}

// "$10" and "0x1F" are hexadecimal, 16 and 31. Text that is a number only in part, such as "5x",
// is refused whole and not read as 5, and 99999999999 is beyond the 32-bit maximum of 2147483647,
// so both give 7.
INSTANTIATE_TEST_SUITE_P(Table, IniIntegerTest,
                         ::testing::Values(IntCase{"0", 0, false}, IntCase{"1", 1, true}, IntCase{"2", 2, true},
                                           IntCase{"-1", -1, true}, IntCase{"$10", 16, true}, IntCase{"0x1F", 31, true},
                                           IntCase{"0XfF", 255, true}, IntCase{"$0", 0, false}, IntCase{"yes", 7, true},
                                           IntCase{"false", 7, true}, IntCase{"", 7, true}, IntCase{"5x", 7, true},
                                           IntCase{"99999999999", 7, true}));

// The file read once answers every read as the file read anew would.
struct SnapshotCase {
    const char* name;
    const char* file;  // null: no file
    const char* section;
    const char* key;
};

std::ostream& operator<<(std::ostream& os, const SnapshotCase& c) { return os << c.name; }

// The table below keeps only a pointer into this string, so it must live as long as the tests and
// be defined ahead of the table. Its 3000 characters exceed the 2047 that a read returns.
const std::string kLongValueFile = "[Main]\nPath=" + std::string(3000, 'a') + "\n";

class IniSnapshotTest : public ::testing::TestWithParam<SnapshotCase> {};

// The expected values come from TIniFile itself, so a change to its parsing rules must be made in
// TIniSnapshot too or this fails.
TEST_P(IniSnapshotTest, ReadsAsTheFileReadAnew) {
    fx::TempDir dir;
    const std::string path = dir / "v.ini";
    // A null text means that no file is made. It must not reach Spit, since a std::string cannot
    // be built from a null pointer.
    if (GetParam().file) Spit(path, GetParam().file);
    const TIniFile ini(path);
    const TIniSnapshot snapshot(path);
    const std::string section = GetParam().section, key = GetParam().key;
    EXPECT_EQ(snapshot.ReadString(section, key, "fallback"), ini.ReadString(section, key, "fallback"));
    EXPECT_EQ(snapshot.ReadInteger(section, key, 7), ini.ReadInteger(section, key, 7));
    EXPECT_EQ(snapshot.ReadBool(section, key, true), ini.ReadBool(section, key, true));
    // Asking with both defaults tells a stored value from a fallback: a stored one gives the same
    // answer twice, a missing one follows the default.
    EXPECT_EQ(snapshot.ReadBool(section, key, false), ini.ReadBool(section, key, false));
}

// The cases are places where two parsers could drift apart: a UTF-8 byte order mark ahead of the
// first bracket, a section name that occurs twice with the key in the second, a last line without
// an end, and a value beyond the length limit.
INSTANTIATE_TEST_SUITE_P(
    Table, IniSnapshotTest,
    ::testing::Values(SnapshotCase{"NoFile", nullptr, "Main", "Zoom"},
                      SnapshotCase{"Integer", "[Main]\nZoom=3\n", "Main", "Zoom"},
                      SnapshotCase{"Hexadecimal", "[Main]\nZoom=$1F\n", "Main", "Zoom"},
                      SnapshotCase{"Text", "[Main]\nPath=  /home/me/art  \n", "Main", "Path"},
                      SnapshotCase{"CaseAndCrLf", "[mAIN]\r\n pAtH = C:\\JA2 \r\n", "Main", "Path"},
                      SnapshotCase{"ByteOrderMark", "\xEF\xBB\xBF[Main]\nZoom=2\n", "Main", "Zoom"},
                      SnapshotCase{"OtherSection", "[Other]\nZoom=5\n[Main]\nX=1\n", "Main", "Zoom"},
                      SnapshotCase{"SecondSectionOfTheName", "[Main]\nX=1\n[Other]\n[main]\nZoom=9\n", "Main", "Zoom"},
                      SnapshotCase{"NotANumber", "[Main]\nZoom=5x\n", "Main", "Zoom"},
                      SnapshotCase{"LastLineWithoutEnd", "[Main]\nZoom=4", "Main", "Zoom"},
                      SnapshotCase{"LongValue", kLongValueFile.c_str(), "Main", "Path"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(IniTest, SnapshotReadsTheFileOnceWhenMade) {
    fx::TempDir dir;
    const std::string path = dir / "v.ini";
    Spit(path, "[Main]\nZoom=3\nPath=/a\n");
    const TIniSnapshot snapshot(path);
    // The file now has another Zoom and no Path. The snapshot must still give the old value of
    // both, even after the file is removed.
    Spit(path, "[Main]\nZoom=5\n");
    EXPECT_EQ(snapshot.ReadInteger("Main", "Zoom", 0), 3);
    EXPECT_EQ(snapshot.ReadString("Main", "Path", "none"), "/a");
    fs::remove(path);
    EXPECT_EQ(snapshot.ReadInteger("Main", "Zoom", 0), 3);
    // A snapshot made now finds no file and gives the default, which shows that the 3 above came
    // from memory.
    EXPECT_EQ(TIniSnapshot(path).ReadInteger("Main", "Zoom", 0), 0);
}

TEST(IniTest, BooleanWordKeepsAFalseDefault) {
    fx::TempDir dir;
    Spit(dir / "v.ini", "[Main]\nAllPagesinOne=on\n");
    // "on" is no number, so the default decides. The table above uses the default true, this is
    // the same rule with false.
    EXPECT_FALSE(TIniFile(dir / "v.ini").ReadBool("Main", "AllPagesinOne", false));
}

TEST(IniTest, WritesKeepEverythingElseByteForByte) {
    fx::TempDir dir;
    const std::string path = dir / "v.ini";
    // The text mixes both line ends and has a comment with an equals sign, a line that is no key,
    // and a key of the same name in another section. A writer that parsed the file and wrote it
    // out again would lose some of this.
    const std::string before =
        "; settings\r\n"
        "[Other]\n"
        "Transparent=5\n"
        "\n"
        "[Main]\n"
        "# a comment = not a key\n"
        "Unknown = kept  \n"
        "Transparent=1\n"
        "garbage line\n"
        "\n"
        "[Last]\n"
        "x=y";
    Spit(path, before);
    TIniFile ini(path);
    ini.WriteBool("Main", "Transparent", false);
    ini.WriteString("Main", "JA2Path", "/games/ja2");  // new: at the end of its section
    // The unfinished line x=y has to be closed first, or the new key would become part of its
    // value.
    ini.WriteString("Last", "z", "1");                 // a last line without line end
    // The new JA2Path goes after the last key line of [Main], ahead of the garbage line and the
    // blank one. Both it and the changed Transparent end in \n like their neighbours, while the
    // lines completed or added at the end of the file get \r\n, as its first line has.
    EXPECT_EQ(Slurp(path),
              "; settings\r\n"
              "[Other]\n"
              "Transparent=5\n"
              "\n"
              "[Main]\n"
              "# a comment = not a key\n"
              "Unknown = kept  \n"
              "Transparent=0\n"
              "JA2Path=/games/ja2\n"
              "garbage line\n"
              "\n"
              "[Last]\n"
              "x=y\r\n"
              "z=1\r\n");
    EXPECT_EQ(ini.ReadInteger("Other", "Transparent", 0), 5);
    EXPECT_FALSE(ini.ReadBool("Main", "Transparent", true));
    // The comment line contains an equals sign but must not be found as a key.
    EXPECT_EQ(ini.ReadString("Main", "# a comment", "d"), "d");
}

TEST(IniTest, MissingSectionIsAddedAtTheEnd) {
    fx::TempDir dir;
    const std::string path = dir / "v.ini";
    Spit(path, "[Other]\na=1");
    TIniFile(path).WriteString("Main", "Path", "/x");
    // The last line gets its missing end, then a blank line sets the new section apart.
    EXPECT_EQ(Slurp(path), "[Other]\na=1\n\n[Main]\nPath=/x\n");
}

TEST(IniTest, LongValuesReadBackTo2047Characters) {
    fx::TempDir dir;
    const std::string path = dir / "v.ini";
    TIniFile ini(path);
    const std::string longText(3000, 'q');
    ini.WriteString("Main", "JA2Path", longText);
    // Of 3000 characters a read returns the first 2047. The second write has exactly that length
    // and comes back whole, which pins the limit from both sides.
    EXPECT_EQ(ini.ReadString("Main", "JA2Path", ""), std::string(2047, 'q'));
    ini.WriteString("Main", "JA2Path", std::string(2047, 'r'));
    EXPECT_EQ(ini.ReadString("Main", "JA2Path", ""), std::string(2047, 'r'));
}

TEST(IniTest, LineBreakInAValueCannotAddKeys) {
    fx::TempDir dir;
    const std::string path = dir / "v.ini";
    TIniFile ini(path);
    // Written as it is, this would put a line Transparent=0 into the file and the read below would
    // turn false. The break is stored as a space, so the value stays on one line.
    ini.WriteString("Main", "JA2Path", "a\nTransparent=0");
    EXPECT_TRUE(ini.ReadBool("Main", "Transparent", true));
    EXPECT_EQ(ini.ReadString("Main", "JA2Path", ""), "a Transparent=0");
}

// A write changes its own key only: every other key reads as before, also
// on a last line without a line end.
struct OtherKeyCase {
    const char* name;
    const char* text;     // the file before the write
    const char* section;  // of the key read back, "A"
    const char* value;    // what it reads before and after
};

std::ostream& operator<<(std::ostream& os, const OtherKeyCase& c) { return os << c.name; }

class IniOtherKeyTest : public ::testing::TestWithParam<OtherKeyCase> {};

// The first read is an ASSERT: if the file is not understood as the table says, comparing it after
// the write would prove nothing.
TEST_P(IniOtherKeyTest, WriteKeepsIt) {
    const OtherKeyCase& c = GetParam();
    fx::TempDir dir;
    const std::string path = dir / "v.ini";
    Spit(path, c.text);
    TIniFile ini(path);
    ASSERT_EQ(ini.ReadString(c.section, "A", "?"), c.value);
    ini.WriteString("Main", "B", "2");
    EXPECT_EQ(ini.ReadString(c.section, "A", "?"), c.value);
    EXPECT_EQ(ini.ReadString("Main", "B", "?"), "2");
}

// A \r at the very end, with no \n after it, belongs to the value. Adding just \n before the new
// key would turn "A=x\r" into a line that ends in \r\n, and A would then read as x without its \r.
INSTANTIATE_TEST_SUITE_P(Table, IniOtherKeyTest,
                         ::testing::Values(OtherKeyCase{"StrayCrOnTheLastLine", "[Main]\nA=x\r", "Main", "x\r"},
                                           OtherKeyCase{"StrayCrOnTheLastLineOfAnotherSection", "[Other]\nA=x\r",
                                                        "Other", "x\r"},
                                           OtherKeyCase{"StrayCrInACrLfFile", "[Main]\r\nA=x\r", "Main", "x\r"},
                                           OtherKeyCase{"LastLineWithoutLineEnd", "[Main]\nA=x", "Main", "x"},
                                           OtherKeyCase{"CrLfLastLineWithoutLineEnd", "[Main]\r\nA=x", "Main", "x"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Runs a write that the file system must refuse and checks the platform's
// message names the settings file by its full path.
template <typename Write>
void ExpectRefused(Write&& write, const std::string& fullPath, const char* why = "the write went through") {
    try {
        write();
        ADD_FAILURE() << why;
    } catch (const EPlatformError& e) {
        // The whole message is compared, so the path must be the full one even when the file was
        // named by a relative path.
        EXPECT_EQ(std::string(e.what()), "Unable to write to " + fullPath);
    }
}

TEST(IniTest, FailedWriteRaisesWithTheFullPath) {
    fx::TempDir dir;
    // The settings file is named relative to this folder. The expected path is built from
    // GetCurrentDir, which may spell the folder differently from the temporary folder's own path.
    SetCurrentDir(dir.path());
    TIniFile ini("no/such/folder/v.ini");
    ExpectRefused([&] { ini.WriteBool("Main", "Transparent", true); }, GetCurrentDir() + "/no/such/folder/v.ini");
}

TEST(IniTest, ReadOnlyFolderRaisesAndLeavesTheFile) {
    // Root may write regardless of permission bits, so the refusal can only be seen in an
    // unprivileged process. Where none can be started the test is skipped.
    const std::string why = fx::WhyNoUnprivilegedChild();
    if (!why.empty()) GTEST_SKIP() << why;
    fx::ExpectInUnprivilegedChild([] {
        fx::TempDir dir;
        const std::string folder = dir / "ro";
        fs::create_directory(folder);
        const std::string path = folder + "/v.ini";
        TIniFile ini(path);
        // The file has to be written while the folder still allows it. The permissions are taken
        // away only afterwards, and the folder gets its write bit back at the end so that its
        // contents can be removed.
        ini.WriteString("Main", "A", "1");
        ::chmod(path.c_str(), 0444);
        ::chmod(folder.c_str(), 0555);
        // Neither way of saving is open here: the file refuses writing in place, and the folder
        // refuses a new file beside it.
        ExpectRefused([&] { ini.WriteString("Main", "B", "2"); }, path);
        EXPECT_EQ(Slurp(path), "[Main]\nA=1\n");
        ::chmod(folder.c_str(), 0755);
    });
}

TEST(IniTest, ReadOnlyFileRaisesAndStaysAsItWas) {
    const std::string why = fx::WhyNoUnprivilegedChild();
    if (!why.empty()) GTEST_SKIP() << why;
    fx::ExpectInUnprivilegedChild([] {
        fx::TempDir dir;
        const std::string path = dir / "v.ini";
        TIniFile ini(path);
        ini.WriteString("Main", "A", "1");
        ::chmod(path.c_str(), 0444);
        // The folder is writable, and on Unix renaming a new file over the old one needs only the
        // folder's permission. The file's own mode must therefore be respected explicitly.
        ExpectRefused([&] { ini.WriteString("Main", "A", "2"); }, path, "a read-only file was replaced");
        EXPECT_EQ(Slurp(path), "[Main]\nA=1\n");
        // The settings file must be the only entry, so a refused write also cleans up whatever it
        // created beside it.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), {}), 1) << "no temporary file is left";
    });
}

TEST(IniTest, WritableFileInReadOnlyFolderIsStillWritten) {
    const std::string why = fx::WhyNoUnprivilegedChild();
    if (!why.empty()) GTEST_SKIP() << why;
    fx::ExpectInUnprivilegedChild([] {
        fx::TempDir dir;
        const std::string folder = dir / "ro";
        fs::create_directory(folder);
        const std::string path = folder + "/v.ini";
        TIniFile ini(path);
        ini.WriteString("Main", "A", "1");
        ::chmod(folder.c_str(), 0555);
        // The folder admits no new file, so saving by way of a temporary file and a rename cannot
        // work. The file itself is writable, and the write has to fall back to changing it in
        // place.
        ini.WriteString("Main", "B", "2");
        ::chmod(folder.c_str(), 0755);
        EXPECT_EQ(Slurp(path), "[Main]\nA=1\nB=2\n");
    });
}

}  // namespace

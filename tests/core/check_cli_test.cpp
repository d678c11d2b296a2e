// velmora-cli check, info of a structure file and of the image it belongs
// to, and add and delete keeping the two in step.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/sti_support.h"
#include "platform/Bmp.h"
#include "support/Cli.h"
#include "support/PcxFile.h"

namespace {

namespace fs = std::filesystem;
using fx::Bytes;

// Builds an image of 2 x 2 pages, page i filled with the value 5 + i so that the pages differ. The
// header bytes patched after Build belong to the fixture: CleanFilesExitZeroAndJsonSaysTheSame
// expects no error and no warning for the result.
Bytes Indexed(int pages) {
    std::vector<fx::Page> list;
    for (int i = 0; i < pages; ++i) list.push_back(fx::SolidPage(2, 2, static_cast<std::uint8_t>(5 + i)));
    Bytes b = stitest::Build(std::move(list));
    fx::Put32(b, 24, 256);
    b[44] = 8;
    return b;
}

// Builds a structure file of 64 bytes: a 16-byte header and one 48-byte record. The count in the
// header is whatever the caller asks for, while the record stays single, so a test can make the
// count agree or disagree with an image's pages by this one number.
Bytes Jsd(std::uint16_t structures) {
    Bytes b(16);
    std::memcpy(b.data(), "J2SD", 4);
    fx::Put16(b, 4, structures);
    fx::Put16(b, 6, 1);
    // The length of the one record appended below; the two must change together.
    fx::Put16(b, 8, 48);
    b[10] = 0x02;
    Bytes s(48);
    // Four different values, so that a mix-up of fields would show: info must print them as armour
    // 7, hit points 8, density 9 and 1 tile.
    s[0] = 7, s[1] = 8, s[2] = 9, s[3] = 1;
    fx::Put32(s, 4, 0x00090001);  // base tile, wall, door
    // The 25 bytes count from 0 to 24, which lets the info test recognise the rows of the 5 x 5
    // grid by their numbers: "0 1 2 3 4" first, "20 21 22 23 24" last.
    for (int k = 0; k < 25; ++k) s[16 + 4 + k] = static_cast<std::uint8_t>(k);
    s[16 + 29] = 0x02;
    b.insert(b.end(), s.begin(), s.end());
    return b;
}

// Only text ended by a newline becomes a line: "a\nb" gives just "a". The line counts asserted
// below therefore also require the closing summary to end in a newline.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t at = 0;
    for (std::size_t nl; (nl = text.find('\n', at)) != std::string::npos; at = nl + 1)
        out.push_back(text.substr(at, nl - at));
    return out;
}

TEST(CheckCli, FoldersAndLibrariesOneLineAProblemAndACount) {
    fx::TempDir dir;
    fs::create_directories(dir / "game/sub");
    fx::WriteFile(dir / "game/good.sti", Indexed(2));
    Bytes zlib = Indexed(1);
    // 0x38 includes the bit 0x10, the zlib flag that the third line of output must name.
    zlib[16] = 0x38;
    fx::WriteFile(dir / "game/sub/zlib.sti", zlib);
    // Neither this file nor readme.txt in the library is of a kind that check knows, so both must
    // be missing from the count of 5.
    fx::WriteFile(dir / "game/sub/note.txt", {1, 2});
    // The library path lacks its closing backslash, which earns the warning and turns the entry
    // a.sti into "Customa.sti". The structure file counts 2 against 3 pages, which earns the
    // error.
    fx::WriteFile(dir / "game/lib.slf",
                  fx::Slf("Custom", {{"a.sti", Indexed(3)}, {"a.jsd", Jsd(2)}, {"readme.txt", {1}}}));
    // Run from the temporary folder with a relative argument, so the expected lines can start with
    // "game/" wherever that folder lies.
    const fx::CliOutcome o = fx::RunCli({"check", "game"}, dir.path());
    EXPECT_EQ(o.Result(), rc::kCheckFoundErrors) << o.err;
    const std::vector<std::string> lines = Lines(o.out);
    ASSERT_EQ(lines.size(), 4u) << o.out;
    EXPECT_EQ(lines[0],
              "game/lib.slf: warning: the library path \"Custom\" does not end in \\: the game glues it to "
              "each name (\"Customa.sti\")");
    // rfind with position 0 matches only at the start of the line, so this is a prefix test that
    // leaves the rest of the message free.
    EXPECT_EQ(lines[1].rfind("game/lib.slf:Customa.sti: error: its structure file Customa.jsd counts 2 structures, the "
                             "image has 3 pages",
                             0),
              0u)
        << lines[1];
    EXPECT_EQ(lines[2].rfind("game/sub/zlib.sti: error: the zlib flag (0x10) is set", 0), 0u) << lines[2];
    // The library, its image and structure file, and the two images.
    EXPECT_EQ(lines[3], "checked 5 files: 2 errors, 1 warning");
    EXPECT_EQ(o.err, "");
}

TEST(CheckCli, CleanFilesExitZeroAndJsonSaysTheSame) {
    fx::TempDir dir;
    fx::WriteFile(dir / "a.sti", Indexed(2));
    fx::WriteFile(dir / "a.jsd", Jsd(2));
    fx::CliOutcome o = fx::RunCli({"check", dir / "a.sti", dir / "a.jsd"});
    EXPECT_EQ(o.status, 0) << o.out << o.err;
    EXPECT_EQ(o.out, "checked 2 files: 0 errors, 0 warnings\n");
    // Now 1 structure stands against 2 pages. Only the image is named on the next command line,
    // yet the error is about a.jsd: check looks up the structure file beside an image by itself,
    // without adding it to "checked".
    fx::WriteFile(dir / "a.jsd", Jsd(1));
    o = fx::RunCli({"check", "--json", dir / "a.sti"});
    EXPECT_EQ(o.Result(), rc::kCheckFoundErrors);
    const auto doc = nlohmann::json::parse(o.out);
    EXPECT_EQ(doc["checked"], 1);
    EXPECT_EQ(doc["errors"], 1);
    EXPECT_EQ(doc["warnings"], 0);
    ASSERT_EQ(doc["files"].size(), 1u);
    EXPECT_EQ(doc["files"][0]["file"], dir / "a.sti");
    EXPECT_EQ(doc["files"][0]["problems"][0]["severity"], "error");
    EXPECT_NE(doc["files"][0]["problems"][0]["text"].get<std::string>().find("a.jsd counts 1 structures"),
              std::string::npos);
}

// A missing file is a finding like others: it's reported on standard output and gives the result
// for errors found. A wrong command line, with no path or an unknown option, ends with status 64
// instead.
TEST(CheckCli, AFileThatCannotBeReadIsAnErrorAndNoPathIsAUsageError) {
    fx::TempDir dir;
    fx::CliOutcome o = fx::RunCli({"check", dir / "missing.sti"});
    EXPECT_EQ(o.Result(), rc::kCheckFoundErrors);
    EXPECT_NE(o.out.find("missing.sti: error: cannot open the file for reading"), std::string::npos) << o.out;
    o = fx::RunCli({"check"});
    EXPECT_EQ(o.status, 64);
    o = fx::RunCli({"check", "--bogus", dir.path()});
    EXPECT_EQ(o.status, 64);
}

TEST(CheckCli, TheSamplesAndTheRealFilesPass) {
    fx::CliOutcome o = fx::RunCli({"check", std::string(VELMORA_SOURCE_DIR) + "/samples"});
    EXPECT_EQ(o.status, 0) << o.out;
    EXPECT_EQ(o.out, "checked 3 files: 0 errors, 0 warnings\n");
    const std::string real = fx::RealDataDir();
    // The skip leaves the test here, after the samples have been checked, so a machine without the
    // real files still runs the first half.
    if (real.empty()) GTEST_SKIP() << "no real files beside the project";
    o = fx::RunCli({"check", real});
    // Status 0 together with the warning expected below: warnings alone don't make check fail.
    EXPECT_EQ(o.status, 0) << o.out;
    // Only the real library's path, glued to its names, is warned about.
    EXPECT_NE(o.out.find("custom.slf: warning: the library path"), std::string::npos) << o.out;
    EXPECT_NE(o.out.find(": 0 errors, 1 warning\n"), std::string::npos) << o.out;
}

// A PCX of 2 x 2 pixels as the game reads it, with the header fields
// `change` makes.
Bytes Pcx(std::function<void(fx::PcxHeaderFields&)> change = {}) {
    // xMax and yMax are the last column and row, so 1 means 2 pixels. bytesPerLine equals that
    // width; the 4 that a later test sets is what brings the warning about skewed lines.
    fx::PcxHeaderFields f{.xMax = 1, .yMax = 1, .bytesPerLine = 2};
    // Pcx() passes an empty function, and calling one would throw std::bad_function_call.
    if (change) change(f);
    return fx::PcxBytes(f, {1, 2, 3, 4}, fx::RampPalette());
}

// PCX pictures are a kind check knows: in folders (any letter case), in
// libraries as LIB.slf:ENTRY, named on the command line, and in --json.
TEST(CheckCli, PcxPicturesInFoldersLibrariesAndJson) {
    fx::TempDir dir;
    fs::create_directories(dir / "game/interface");
    fx::WriteFile(dir / "game/interface/b_map.pcx", Pcx());
    // The upper-case extension must be found too, and the changed manufacturer byte makes the file
    // the one error of the run.
    fx::WriteFile(dir / "game/interface/POPUP.PCX", Pcx([](auto& f) { f.manufacturer = 7; }));
    fx::WriteFile(
        dir / "game/laptop.slf",
        fx::Slf("laptop\\", {{"desktop.pcx", Pcx([](auto& f) { f.bytesPerLine = 4; })}, {"good.pcx", Pcx()}}));
    fx::CliOutcome o = fx::RunCli({"check", "game"}, dir.path());
    EXPECT_EQ(o.Result(), rc::kCheckFoundErrors) << o.err;
    const std::vector<std::string> lines = Lines(o.out);
    ASSERT_EQ(lines.size(), 3u) << o.out;
    EXPECT_EQ(lines[0],
              "game/interface/POPUP.PCX: error: the manufacturer byte is 7, not 10: the game refuses the file");
    EXPECT_EQ(lines[1],
              "game/laptop.slf:laptop\\desktop.pcx: warning: 4 bytes per line for a picture 2 pixels wide: the game "
              "takes every line as 2 bytes and reads the picture skewed");
    // The two pictures of the folder, the library and its two entries.
    EXPECT_EQ(lines[2], "checked 5 files: 1 error, 1 warning");
    EXPECT_EQ(o.err, "");

    // POPUP.PCX is left out this time, so the error is gone and the status is 0 with one warning.
    // The 4 files checked are b_map.pcx, the library and its two entries.
    o = fx::RunCli({"check", "--json", dir / "game/interface/b_map.pcx", dir / "game/laptop.slf"});
    EXPECT_EQ(o.status, 0) << o.out << o.err;
    const auto doc = nlohmann::json::parse(o.out);
    EXPECT_EQ(doc["checked"], 4);
    EXPECT_EQ(doc["errors"], 0);
    EXPECT_EQ(doc["warnings"], 1);
    // The list holds files without problems too, with an empty "problems" array. The entry
    // desktop.pcx is therefore at index 2, after b_map.pcx and the library.
    ASSERT_EQ(doc["files"].size(), 4u);
    EXPECT_EQ(doc["files"][0]["file"], dir / "game/interface/b_map.pcx");
    EXPECT_TRUE(doc["files"][0]["problems"].empty());
    EXPECT_EQ(doc["files"][2]["file"], dir / "game/laptop.slf:laptop\\desktop.pcx");
    ASSERT_EQ(doc["files"][2]["problems"].size(), 1u);
    EXPECT_EQ(doc["files"][2]["problems"][0]["severity"], "warning");
    EXPECT_NE(doc["files"][2]["problems"][0]["text"].get<std::string>().find("4 bytes per line"), std::string::npos);
}

// Every PCX that convert writes, from each page of the sample images and
// from the 16-bit sample picture, is one the game reads as it is.
TEST(CheckCli, PcxPicturesConvertWritesCheckClean) {
    fx::TempDir dir;
    const std::string samples = std::string(VELMORA_SOURCE_DIR) + "/samples";
    // Eight pages, the 16-bit picture and the backdrop make the 10 files that the summary must
    // count. Each conversion is asserted, so a failed one stops the test there and doesn't surface
    // later as a wrong count.
    for (int page = 0; page < 8; ++page) {
        const fx::CliOutcome o =
            fx::RunCli({"convert", samples + "/tiles.sti", dir / ("tiles" + std::to_string(page) + ".pcx"), "--page",
                        std::to_string(page)});
        ASSERT_EQ(o.status, 0) << o.err;
    }
    ASSERT_EQ(fx::RunCli({"convert", samples + "/picture16.sti", dir / "picture16.pcx"}).status, 0);
    ASSERT_EQ(fx::RunCli({"convert", samples + "/backdrop.pcx", dir / "backdrop.pcx"}).status, 0);
    const fx::CliOutcome o = fx::RunCli({"check", dir.path()});
    EXPECT_EQ(o.status, 0) << o.out;
    EXPECT_EQ(o.out, "checked 10 files: 0 errors, 0 warnings\n");
}

TEST(CheckCli, InfoOfAStructureFileAndOfItsImage) {
    fx::TempDir dir;
    fx::WriteFile(dir / "t.sti", Indexed(2));
    fx::WriteFile(dir / "t.jsd", Jsd(2));
    fx::CliOutcome o = fx::RunCli({"info", dir / "t.jsd"});
    EXPECT_EQ(o.status, 0) << o.err;
    // Each phrase is searched for on its own, so the order of the lines isn't tested. "One for
    // each page" depends on t.sti, written beside the structure file with the same 2 pages.
    for (const char* words :
         {"Structures:     2 (one for each page of its image)", "Flags:          0x02 (structure data)",
          "Structure 0: number 0, 1 tile", "0x00090001 (base tile, wall, door)", "Armour 7, hit points 8, density 9",
          "flags passable", "      0   1   2   3   4\n", "     20  21  22  23  24\n"})
        EXPECT_NE(o.out.find(words), std::string::npos) << words << "\n" << o.out;
    o = fx::RunCli({"info", dir / "t.sti"});
    EXPECT_NE(o.out.find("Structure file: " + (dir / "t.jsd") + ": 2 structures, one for each page"), std::string::npos)
        << o.out;
    // 3 structures against 2 pages: info reports the mismatch in other words.
    fx::WriteFile(dir / "t.jsd", Jsd(3));
    o = fx::RunCli({"info", dir / "t.sti"});
    EXPECT_NE(o.out.find(": 3 structures, the image has 2 pages"), std::string::npos) << o.out;
    // Without a structure file, info prints what it always printed.
    fs::remove(dir / "t.jsd");
    o = fx::RunCli({"info", dir / "t.sti"});
    EXPECT_EQ(o.out.find("Structure file"), std::string::npos) << o.out;
    Bytes bad = Jsd(2);
    // Turns the leading "J2SD" into "JXSD". The rest stays valid, so the refusal can only come
    // from these four letters.
    bad[1] = 'X';
    fx::WriteFile(dir / "bad.jsd", bad);
    o = fx::RunCli({"info", dir / "bad.jsd"});
    EXPECT_EQ(o.Result(), rc::kNotJsd);
}

// One row of the edit test. Every row starts from an image of 2 pages, so `structures` = 2 means
// that the structure file agrees with it. An empty `says` matches whatever was printed, since
// searching for "" succeeds at position 0.
struct EditCase {
    const char* name;
    std::vector<std::string> args;  // after the command; FILE and PIC stand for the image and a picture
    std::uint16_t structures;       // the structure file's count
    rc result;
    int pagesAfter;
    const char* says = "";
};

// An edit is refused when the counts agree now and would differ afterwards: 2 and 2 turning into 3
// or 1 pages. --force goes ahead with a warning, and is accepted before or after the file name.
// Replacing a page with -m keeps 2 pages and needs no force; nor does an edit where the counts, 5
// against 2, differ already.
const EditCase kEditCases[] = {
    {.name = "AddRefused",
     .args = {"add", "FILE", "PIC"},
     .structures = 2,
     .result = rc::kStructureFileCounts,
     .pagesAfter = 2,
     .says = "counts 2 structures, one for each page; with 3 pages"},
    {.name = "DeleteRefused",
     .args = {"delete", "FILE", "t001.bmp"},
     .structures = 2,
     .result = rc::kStructureFileCounts,
     .pagesAfter = 2,
     .says = "nothing was written (--force edits anyway)"},
    {.name = "AddForced",
     .args = {"add", "--force", "FILE", "PIC"},
     .structures = 2,
     .result = rc::kOk,
     .pagesAfter = 3,
     .says = "warning: the structure file"},
    {.name = "DeleteForced",
     .args = {"delete", "FILE", "--force", "t001.bmp"},
     .structures = 2,
     .result = rc::kOk,
     .pagesAfter = 1,
     .says = "warning: the structure file"},
    {.name = "ReplacingInPlaceKeepsTheCount",
     .args = {"add", "-m", "FILE", "t000.bmp"},
     .structures = 2,
     .result = rc::kOk,
     .pagesAfter = 2},
    {.name = "AStructureFileThatDisagreesAlreadyIsLeftAlone",
     .args = {"add", "FILE", "PIC"},
     .structures = 5,
     .result = rc::kOk,
     .pagesAfter = 3},
};

TEST(CheckCli, EditsOfAnImageWhoseStructureFileCountsItsPages) {
    for (const EditCase& c : kEditCases) {
        // A new folder for each row, so no edit reaches the next one.
        fx::TempDir dir;
        const Bytes image = Indexed(2);
        fx::WriteFile(dir / "t.sti", image);
        fx::WriteFile(dir / "t.jsd", Jsd(c.structures));
        TBitmap bmp;
        bmp.SetSize(2, 2);
        SaveBmpFile(dir / "PIC.bmp", bmp);
        SaveBmpFile(dir / "t000.bmp", bmp);
        std::vector<std::string> args;
        for (const std::string& a : c.args)
            args.push_back(a == "FILE"       ? dir / "t.sti"
                           : a == "PIC"      ? dir / "PIC.bmp"
                           : a == "t000.bmp" ? dir / "t000.bmp"
                                             : a);
        const fx::CliOutcome o = fx::RunCli(args);
        EXPECT_EQ(o.Result(), c.result) << c.name << ": " << o.err;
        EXPECT_NE(o.err.find(c.says), std::string::npos) << c.name << ": " << o.err;
        if (c.result != rc::kOk) {
            // A refused edit must leave the image the same byte for byte, not merely with the same
            // number of pages.
            EXPECT_EQ(fx::ReadFile(dir / "t.sti"), image) << c.name;
        }
        TSti sti;
        // Reads the image back from the disk, so the page count is that of the file and not of the
        // command's report. The assertion leaves the whole test, so rows after a file that can't
        // be opened aren't run.
        ASSERT_EQ(sti.Open(dir / "t.sti", 0), rc::kOk) << c.name;
        EXPECT_EQ(sti.Pages().Count(), c.pagesAfter) << c.name;
    }
}

}  // namespace

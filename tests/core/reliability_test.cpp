// Edits under their lock, reads that fail, and inputs refused before any
// memory is spent on them: hostile PNG pictures, sheet JSON, settings files
// and offsets. (Faults injected into every write path, kills and two
// writers at once are the fault tests', tests/faults/.)
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "cli/Commands.h"
#include "formats/FileIo.h"
#include "formats/Slf.h"
#include "formats/Sti.h"
#include "platform/Files.h"
#include "platform/IniFile.h"
#include "support/Child.h"
#include "support/Cli.h"
#include "support/Fixtures.h"

namespace {

namespace fs = std::filesystem;
using fx::Bytes;

// Path of the sample image in the source tree. The tests copy it into a temporary folder before
// they edit it, so the sample itself is only read.
std::string Sample() { return std::string(VELMORA_SOURCE_DIR) + "/samples/tiles.sti"; }

// --- the edit lock ----------------------------------------------------------------------

// Holds an exclusive flock on the file, as another edit's TEditLock does.
struct THeldLock {
    // The lock belongs to this open file description, not to the process. That is why one test
    // process can play both programs: a lock asked for through a second open() of the file
    // conflicts with this one.
    int fd;
    explicit THeldLock(const std::string& path) : fd(::open(path.c_str(), O_RDONLY)) {
        // A failed open leaves -1 in fd, which flock refuses too, so this one check covers both
        // steps.
        EXPECT_EQ(::flock(fd, LOCK_EX), 0);
    }
    // No unlock call is needed: closing the only descriptor of the opening drops the lock.
    ~THeldLock() { ::close(fd); }
};

TEST(EditLock, WaitsForTheOtherEditThenGivesUp) {
    fx::TempDir dir;
    fx::WriteText(dir / "a.sti", "x");
    const THeldLock other(dir / "a.sti");
    const auto start = std::chrono::steady_clock::now();
    // The wait must end in EFileBusy. Getting as far as the line after the constructor means the
    // lock was granted, which is the failure.
    try {
        TEditLock lock(dir / "a.sti", 150);
        ADD_FAILURE() << "the lock was taken while another edit held it";
    } catch (const EFileBusy& e) {
        EXPECT_EQ(std::string(e.what()), dir / "a.sti" + " is being edited by another program");
    }
    // Only a lower bound is checked, so a slow machine cannot fail the test. Giving up before the
    // 150 ms are over would.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(150));
}

TEST(EditLock, IsTakenOnTheFileThatReplacedTheOneWaitedFor) {
    fx::TempDir dir;
    const std::string path = dir / "a.sti";
    fx::WriteText(path, "old");
    // Held through a pointer so that the thread can release the lock at a chosen moment with
    // reset(). The main thread does not touch it until after the join.
    auto holder = std::make_unique<THeldLock>(path);
    std::thread first([&] {
        // The first edit replaces the file, then lets go of the old one.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // The replacement has to come before the release. The other way round, the waiter could
        // lock the old file while it still had the name, and the case of a changed file would not
        // be reached.
        ReplaceFileContents(path, std::span<const char>("new", 3));
        holder.reset();
    });
    // 5000 ms is far more than the 50 ms the thread sleeps, so running out of time here means that
    // the wait did not notice the release.
    TEditLock lock(path, 5000);
    first.join();
    EXPECT_TRUE(lock.Held());
    // Held on the new file: a third edit cannot take it.
    const int probe = ::open(path.c_str(), O_RDONLY);
    // The probe opens the path afresh and so reaches the new file. Had the edit kept its lock on
    // the replaced one, this flock would succeed. LOCK_NB makes it answer at once instead of
    // blocking the test.
    EXPECT_NE(::flock(probe, LOCK_EX | LOCK_NB), 0);
    ::close(probe);
}

TEST(EditLock, AnEditThatCannotGetItEndsWithItsCodeAndWritesNothing) {
    fx::TempDir dir;
    const std::string path = dir / "tiles.sti";
    fs::copy_file(Sample(), path);
    const Bytes before = fx::ReadFile(path);
    const THeldLock other(path);
    // The wait is a setting shared by the commands, so it is put back right after the call, before
    // the checks. The 100 ms set here are the "0.1 s" in the expected message.
    SetEditLockWait(100);
    const TResult r = DeleteCommand({path, "tiles000.bmp"});
    SetEditLockWait(kEditLockWaitMs);
    EXPECT_EQ(r.code, rc::kFileBusy);
    EXPECT_EQ(r.detail, path + ": another program is editing the file (waited 0.1 s); nothing was written");
    EXPECT_EQ(fx::ReadFile(path), before);
}

// The library writers take the same lock, with the same wait.
TEST(EditLock, ALibraryWriteThatCannotGetItEndsWithItsCodeAndWritesNothing) {
    fx::TempDir dir;
    const std::string library = dir / "lib.slf";
    const Bytes before = fx::Slf("", {{"a.sti", {'a'}}, {"b.sti", {'b'}}});
    fs::create_directories(dir / "mod");
    fx::WriteText(dir / "mod/c.sti", "c");
    // One library command with its arguments. The four commands share a signature, so a plain
    // function pointer is enough and one loop can run them all.
    struct Case {
        const char* name;
        TResult (*command)(const std::vector<std::string>&);
        std::vector<std::string> args;
    };
    const Case cases[] = {
        {"PackOverIt", PackCommand, {library, dir / "mod"}},
        {"AddToIt", AddLibraryCommand, {library, dir / "mod/c.sti"}},
        {"DeleteFromIt", DeleteLibraryCommand, {library, "a.sti"}},
        {"RenameInIt", RenameCommand, {library, "a.sti", "d.sti"}},
    };
    for (const Case& c : cases) {
        // The library is written anew for each case, so a command that did change it fails its own
        // case and not the ones after it. The lock taken next ends with the loop body, before the
        // following rewrite.
        fx::WriteFile(library, before);
        const THeldLock other(library);
        SetEditLockWait(100);
        const TResult r = c.command(c.args);
        SetEditLockWait(kEditLockWaitMs);
        EXPECT_EQ(r.code, rc::kFileBusy) << c.name;
        EXPECT_EQ(r.detail, library + ": another program is editing the file (waited 0.1 s); nothing was written")
            << c.name;
        EXPECT_EQ(fx::ReadFile(library), before) << c.name;
    }
}

// --- reads that fail ----------------------------------------------------------------------

// A file cut by another program after it was opened: the bytes that are
// missing are no data.
TEST(ReadErrors, AFileCutAfterItWasOpenedFailsTheRead) {
    fx::TempDir dir;
    fx::WriteFile(dir / "f", Bytes(1000, 7));
    TInFile in;
    ASSERT_TRUE(in.Open(dir / "f"));
    ASSERT_EQ(::truncate((dir / "f").c_str(), 100), 0);
    // The size noted at opening is 1000, so all 1000 bytes are asked of the file. Only 100 are
    // left: they are returned, and the shortfall is recorded as a failure.
    EXPECT_EQ(in.ReadAt(0, 1000).size(), 100u);
    EXPECT_TRUE(in.Failed());
    EXPECT_EQ(in.ReadError(), "cannot read the file: it ended before its size when opened");
}

// A file that ends where it says (no read failed) is no error.
TEST(ReadErrors, AReadUpToTheEndIsNone) {
    fx::TempDir dir;
    fx::WriteFile(dir / "f", Bytes(10, 7));
    TInFile in;
    ASSERT_TRUE(in.Open(dir / "f"));
    // Ten bytes less the four before the position leave six. The request is cut to the size known
    // at opening, so asking for more than that is not a failure, unlike a file that shrank.
    EXPECT_EQ(in.ReadAt(4, 100).size(), 6u);
    EXPECT_FALSE(in.Failed());
}

// Views of one shared opening: each keeps its own failure, closing a view
// leaves the file open for the others, and the opening reads the file it
// opened even once the name is gone.
TEST(ReadErrors, ViewsOfASharedFileFailAloneAndOutliveEachOther) {
    fx::TempDir dir;
    Bytes bytes(1000);
    // Each byte holds the low eight bits of its position, so the comparisons below also prove that
    // a view read from the right place.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i);
    fx::WriteFile(dir / "f", bytes);
    EXPECT_EQ(TSharedFile::Open(dir / "missing"), nullptr);
    // The system lets a folder be opened for reading, so a null result here has to come from a
    // check of the file's type.
    ASSERT_EQ(::mkdir((dir / "folder").c_str(), 0700), 0);
    EXPECT_EQ(TSharedFile::Open(dir / "folder"), nullptr) << "only plain files";
    const std::shared_ptr<const TSharedFile> shared = TSharedFile::Open(dir / "f");
    ASSERT_NE(shared, nullptr);
    TInFile a, b;
    a.View(*shared);
    b.View(*shared);
    EXPECT_EQ(a.Size(), 1000u);
    ASSERT_EQ(::truncate((dir / "f").c_str(), 100), 0);
    // The file now ends at 100, so a read of 100 bytes at 50 gets the 50 that remain. The failure
    // is noted in a alone; b has the same opening but has not read yet.
    EXPECT_EQ(a.ReadAt(50, 100).size(), 50u);
    EXPECT_TRUE(a.Failed());
    EXPECT_FALSE(b.Failed());
    a.Close();
    EXPECT_EQ(b.ReadAt(10, 5), Bytes(bytes.begin() + 10, bytes.begin() + 15)) << "closing a view closed the file";
    // Removing the name leaves the data in place as long as a descriptor is open. The view c is
    // made only after this, so it can work from the shared opening alone and not from the path.
    ASSERT_EQ(::unlink((dir / "f").c_str()), 0);
    TInFile c;
    c.View(*shared);
    EXPECT_EQ(c.ReadAt(0, 3), Bytes(bytes.begin(), bytes.begin() + 3));
}

// --- hostile inputs -----------------------------------------------------------------------

void PutBe32(Bytes& b, std::uint32_t v) {
    // PNG numbers have their highest byte first: 16384 (0x4000) is appended as 00 00 40 00.
    for (int i = 3; i >= 0; --i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Appends one chunk: length, four-letter type, data, checksum. The default of claimed stands for
// "the real size of data"; another value is written as the length even though the data are shorter
// or longer.
void Chunk(Bytes& png, const char* type, const Bytes& data, std::uint32_t claimed = 0xFFFFFFFF) {
    PutBe32(png, claimed == 0xFFFFFFFF ? static_cast<std::uint32_t>(data.size()) : claimed);
    Bytes body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    png.insert(png.end(), body.begin(), body.end());
    // The checksum covers the type and the data but not the length, so it is right even for a
    // chunk with a false length. Such a chunk can then be refused only for what it claims.
    PutBe32(png, static_cast<std::uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
}

// A 1-bit palette PNG of width x height black pixels.
Bytes BlackPng(std::uint32_t width, std::uint32_t height) {
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes ihdr;
    PutBe32(ihdr, width);
    PutBe32(ihdr, height);
    // One bit a pixel, colour type 3 (palette), then the standard compression and filter methods
    // and no interlacing.
    ihdr.insert(ihdr.end(), {1, 3, 0, 0, 0});
    Chunk(png, "IHDR", ihdr);
    Chunk(png, "PLTE", {0, 0, 0, 255, 255, 255});
    // Each row is a filter byte and its packed pixels, all zero: no filter, and palette entry 0,
    // which is black. At 16384 pixels square that is 2049 bytes times 16384 rows, about 33.5 MB,
    // which zlib packs about a thousand to one.
    const Bytes raw(static_cast<std::size_t>(height) * (1 + (width + 7) / 8), 0);
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    Bytes packed(size);
    EXPECT_EQ(compress2(packed.data(), &size, raw.data(), static_cast<uLong>(raw.size()), 9), Z_OK);
    // compress2 has replaced the worst-case size with the bytes it really wrote; the unused rest
    // must not get into the chunk.
    packed.resize(size);
    Chunk(png, "IDAT", packed);
    Chunk(png, "IEND", {});
    return png;
}

struct HostileCase {
    const char* name;
    std::function<void(const fx::TempDir&)> make;
    std::vector<std::string> args;  // after the program; files relative to the folder
    rc status;
    const char* said;  // part of the message
};

// GoogleTest prints a parameter through this operator; without it a failure would show the raw
// bytes of the struct.
std::ostream& operator<<(std::ostream& os, const HostileCase& c) { return os << c.name; }

class HostileInputs : public ::testing::TestWithParam<HostileCase> {};

// Refused at once, in a small part of the memory the input claims, with
// nothing written.
TEST_P(HostileInputs, AreRefusedBeforeMemoryIsSpent) {
    const HostileCase& c = GetParam();
    fx::TempDir dir;
    fs::copy_file(Sample(), dir / "tiles.sti");
    c.make(dir);
    const Bytes before = fx::ReadFile(dir / "tiles.sti");
    std::string said;
    // The command runs in a child process so that its peak memory can be measured apart from the
    // test's. The report brings its messages back, and the returned number becomes its exit
    // status.
    const fx::ChildOutcome o = fx::RunChild([&](std::string& report) {
        testing::internal::CaptureStderr();
        std::vector<std::string> args;
        // An argument with a dot is taken for a file and put in the temporary folder; command
        // words, options and numbers pass unchanged. A new case must therefore keep dots out of
        // arguments that are not files.
        for (const std::string& a : c.args) args.push_back(a.find('.') != std::string::npos ? dir / a : a);
        const std::string command = args.front();
        args.erase(args.begin());
        int status = 0;
        try {
            const TResult done = command == "add" ? AddCommand(args) : CreateCommand(args);
            if (!done.detail.empty()) std::fprintf(stderr, "%s\n", done.detail.c_str());
            status = ExitStatus(done.code);
        } catch (const std::exception& e) {
            // As velmora-cli's main reports a platform error.
            const TResult failure = ResultOfPlatformError(e);
            std::fprintf(stderr, "%s\n", failure.detail.c_str());
            status = ExitStatus(failure.code);
        }
        report += testing::internal::GetCapturedStderr();
        return status;
    });
    EXPECT_EQ(o.Result(), c.status) << o.report;
    EXPECT_NE(o.report.find(c.said), std::string::npos) << o.report;
    // The bound is 100 MB. The largest picture here has 268435456 pixels, so even one byte for
    // each would take 256 MB and fail this check.
    EXPECT_LT(o.maxRssKb - fx::CurrentRssKb(), 100 * 1024) << "kB beyond the test's own";
    EXPECT_EQ(fx::ReadFile(dir / "tiles.sti"), before);
    EXPECT_FALSE(fs::exists(dir / "new.sti"));
}

// Sheet JSON in which each frame is the same rectangle at 0,0. A small picture can so be asked for
// any number of pixels: 100 frames of 4096 x 4096 come to 1677721600.
std::string Frames(int count, int w, int h) {
    std::string json = "{\"frames\": [";
    for (int i = 0; i < count; ++i)
        json += std::string(i ? "," : "") + "{\"frame\": {\"x\": 0, \"y\": 0, \"w\": " + std::to_string(w) +
                ", \"h\": " + std::to_string(h) + "}}";
    return json + "]}";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HostileInputs,
    ::testing::Values(HostileCase{"PngOf268MPixelsIn33KB",
                                  [](const fx::TempDir& d) { fx::WriteFile(d / "big.png", BlackPng(16384, 16384)); },
                                  {"add", "tiles.sti", "big.png"},
                                  rc::kPictureTooLarge,
                                  "more than the limit of 16777216 pixels"},
                      HostileCase{"PngWiderThanAPage",
                                  [](const fx::TempDir& d) { fx::WriteFile(d / "wide.png", BlackPng(40000, 1)); },
                                  {"create", "new.sti", "wide.png"},
                                  rc::kPictureTooLarge,
                                  "(40000 x 1)"},
                      HostileCase{"PngChunkClaiming2GB",
                                  [](const fx::TempDir& d) {
                                      Bytes png = BlackPng(1, 1);
                                      // 8 bytes of signature and 25 of the IHDR chunk: length 4,
                                      // type 4, data 13, checksum 4.
                                      png.resize(33);  // signature and header
                                      Chunk(png, "tEXt", Bytes(40, 'a'), 0x7FFFFF00);
                                      fx::WriteFile(d / "text.png", png);
                                  },
                                  {"add", "tiles.sti", "text.png"},
                                  rc::kInvalidPicture,
                                  "a chunk claims more bytes than the file holds"},
                      HostileCase{"SheetOf100FullFrames",
                                  [](const fx::TempDir& d) {
                                      // 4096 x 4096 is exactly the 16777216 pixels a picture may
                                      // have, so the picture passes and the sum of the frames is
                                      // what gets refused.
                                      fx::WriteFile(d / "sheet.png", BlackPng(4096, 4096));
                                      fx::WriteText(d / "sheet.json", Frames(100, 4096, 4096));
                                  },
                                  {"create", "new.sti", "--sheet", "sheet.png", "sheet.json"},
                                  rc::kBadSheet,
                                  "the frames would take 1677721600 pixels"},
                      HostileCase{"SheetOfAMillionFrames",
                                  [](const fx::TempDir& d) {
                                      fx::WriteFile(d / "sheet.png", BlackPng(8, 8));
                                      // A million frames of one pixel are far below the pixel
                                      // limit, so only their number can be the reason for the
                                      // refusal.
                                      fx::WriteText(d / "sheet.json", Frames(1000000, 1, 1));
                                  },
                                  {"create", "new.sti", "--sheet", "sheet.png", "sheet.json"},
                                  rc::kTooManyPages,
                                  "more than 32767 frames"},
                      HostileCase{"OffsetsBeyond16Bits",
                                  [](const fx::TempDir& d) { fx::WriteFile(d / "p.png", BlackPng(2, 2)); },
                                  {"add", "tiles.sti", "--offset", "70000", "-40000", "p.png"},
                                  rc::kOffsetOutOfRange,
                                  "outside -32768 to 32767"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HostileInputs, NoLimitsLiftsTheSheetFrameLimit) {
    fx::TempDir dir;
    // One frame is 8601600 pixels, within the limit of 16777216 for a picture; only the two
    // together, 17203200, go beyond what a sheet may take. Both runs use the same files, so the
    // option is the only difference that matters.
    fx::WriteFile(dir / "sheet.png", BlackPng(4096, 2100));
    fx::WriteText(dir / "sheet.json", Frames(2, 4096, 2100));  // 17.2 M pixels: over the floor
    const fx::CliOutcome refused =
        fx::RunCli({"create", dir / "a.sti", "--sheet", dir / "sheet.png", dir / "sheet.json"});
    EXPECT_EQ(refused.Result(), rc::kBadSheet) << refused.err;
    const fx::CliOutcome lifted =
        fx::RunCli({"create", dir / "b.sti", "--no-limits", "--sheet", dir / "sheet.png", dir / "sheet.json"});
    EXPECT_EQ(lifted.status, 0) << lifted.err;
}

// --- the settings file --------------------------------------------------------------------

struct SettingsCase {
    const char* name;
    std::function<void(const std::string& path)> make;
};

std::ostream& operator<<(std::ostream& os, const SettingsCase& c) { return os << c.name; }

class HostileSettings : public ::testing::TestWithParam<SettingsCase> {};

TEST_P(HostileSettings, ReadAsAbsentAtOnce) {
    fx::TempDir dir;
    const std::string path = dir / "velmora.ini";
    GetParam().make(path);
    const fx::ChildOutcome o = fx::RunChild(
        [&](std::string& report) {
            // The file over 1 MB does hold Zoom=3 near its start, so getting "default" shows that
            // it was turned down whole and not read up to a limit.
            report = TIniFile(path).ReadString("Main", "Zoom", "default");
            return 0;
        },
        [] {
            ::alarm(5);  // a read that blocks would hang the test
            return true;
        });
    // A read that blocked would be ended by the alarm's signal, which would show here as a number
    // other than 0.
    EXPECT_EQ(o.signal, 0);
    EXPECT_EQ(o.report, "default");
    // /dev/zero has no end, so a reader that collected bytes until the end of the file would soon
    // pass these 20 MB.
    EXPECT_LT(o.maxRssKb - fx::CurrentRssKb(), 20 * 1024);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HostileSettings,
    ::testing::Values(SettingsCase{"Fifo", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }},
                      SettingsCase{"LinkToDevZero", [](const std::string& p) { fs::create_symlink("/dev/zero", p); }},
                      SettingsCase{"Over1MB",
                                   [](const std::string& p) {
                                       fx::WriteText(p, "[Main]\nZoom=3\n" + std::string(2 << 20, ';'));
                                   }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HostileSettings, AFileOver1MBIsNotReplacedByAWrite) {
    fx::TempDir dir;
    const std::string path = dir / "velmora.ini";
    const std::string big = "[Main]\n" + std::string(2 << 20, ';');
    fx::WriteText(path, big);
    // Such a file reads as absent, so a write that went ahead would replace its content with the
    // new key alone. It has to throw, and the file must stay byte for byte the same.
    EXPECT_THROW(TIniFile(path).WriteString("Main", "Zoom", "2"), EFileError);
    EXPECT_EQ(fx::ReadText(path), big);
}

// A real settings file of any size a settings file has keeps its reading rules.
TEST(HostileSettings, AFileJustUnder1MBIsRead) {
    fx::TempDir dir;
    const std::string path = dir / "velmora.ini";
    // 1048476 line breaks and 14 bytes of settings make 1048490, 86 below the limit. The section
    // stands at the very end, so its value is found only if the whole file is read.
    fx::WriteText(path, std::string((1 << 20) - 100, '\n') + "[Main]\nZoom=3\n");
    EXPECT_EQ(TIniFile(path).ReadString("Main", "Zoom", "default"), "3");
}

}  // namespace

namespace {

// A file-size limit while a library is unpacked fails the entry's write
// with a message, instead of killing the program, and leaves no short file.
TEST(FileSizeLimit, FailsALibraryExtractionCleanly) {
    fx::TempDir dir;
    // One entry on each side of the 4096-byte limit: 100 bytes fit, 8192 do not.
    fx::WriteFile(dir / "lib.slf", fx::Slf("", {{"small.txt", Bytes(100, 's')}, {"big.txt", Bytes(8192, 'b')}}));
    const fx::ChildOutcome o = fx::RunChild(
        [&](std::string& report) {
            const TResult r = ExtractSlf(dir / "lib.slf", dir / "out");
            report = r.detail;
            return ExitStatus(r.code);
        },
        [] {
            // The default action of this signal is to kill the process. Setting it here means the
            // child survives only if the extraction deals with the signal itself, not because the
            // test's process happened to ignore it.
            std::signal(SIGXFSZ, SIG_DFL);
            return fx::LimitFileSize(4096);
        });
    EXPECT_EQ(o.signal, 0) << "killed by the file-size limit";
    EXPECT_EQ(o.Result(), rc::kCannotCreateOutput);
    EXPECT_NE(o.report.find("big.txt"), std::string::npos) << o.report;
    // The entry unpacked before the failure stays, whole; only the one that did not fit is
    // missing.
    EXPECT_EQ(fx::ReadFile(dir / "out/small.txt"), Bytes(100, 's'));
    EXPECT_FALSE(fs::exists(dir / "out/big.txt"));
}

}  // namespace

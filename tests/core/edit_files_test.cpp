// velmora-cli add and delete against the file system: a link is written
// through, a read-only image is refused (16) for a user whom permission bits
// bind, and a file-size limit fails the save (16) without killing the program
// or leaving a file behind.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "cli/ExitStatuses.h"
#include "formats/Ja.h"
#include "formats/Sti.h"
#include "platform/Bmp.h"
#include "support/Child.h"
#include "support/Fixtures.h"

namespace {

namespace fs = std::filesystem;

// Page 0 is 3x2 of palette entry 4, page 1 is 2x2 of entry 9. With two pages a delete leaves 1, an
// add gives 3 and a refused command leaves 2, so the page count alone tells the outcomes apart.
fx::Sti TwoPages() {
    fx::Sti s;
    s.pages = {fx::SolidPage(3, 2, 4), fx::SolidPage(2, 2, 9)};
    return s;
}

// A set, because the order of a directory listing is unspecified. Comparing two of them shows a
// leftover file as well as a lost one.
std::set<std::string> Names(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
    return names;
}

// Reopens the file from disk. The -1 of a file that doesn't open can't equal an expected count, so
// a damaged image fails the comparison too.
int PagesIn(const std::string& path) {
    TSti sti;
    return sti.Open(path, 0) == rc::kOk ? sti.Pages().Count() : -1;
}

// The defaults describe a delete that succeeds on a plain 0644 image. The table names just the
// fields that differ, in the order declared here, which designated initializers require.
struct FilesCase {
    const char* name;
    const char* command;                 // "delete" or "add"
    std::function<bool()> prepare = {};  // in the child before the program runs
    bool unprivileged = false;           // needs a user whom permission bits bind
    bool link = false;                   // the command names a link to the image
    mode_t mode = 0644;                  // of the image
    rc status = rc::kOk;
    int pagesAfter = 1;  // pages of the image afterwards
};

std::ostream& operator<<(std::ostream& os, const FilesCase& c) { return os << c.name; }

class EditCliFiles : public ::testing::TestWithParam<FilesCase> {};

TEST_P(EditCliFiles, SaveRespectsTheFileSystem) {
    const FilesCase& c = GetParam();
    if (c.unprivileged) {
        const std::string why = fx::WhyNoUnprivilegedChild();
        if (!why.empty()) GTEST_SKIP() << why;
    }
    fx::TempDir dir;
    const std::string real = dir / "real.sti";
    fx::WriteFile(real, TwoPages().Build());
    TBitmap picture;
    picture.SetPixelFormat(TPixelFormat::pf24bit);
    picture.SetSize(2, 2);
    picture.SetPixel(1, 1, 0x00FF00);
    SaveBmpFile(dir / "pic.bmp", picture);
    // A relative link target is resolved from the folder of the link, so the bare name is enough.
    if (c.link) fs::create_symlink("real.sti", dir / "link.sti");
    if (c.unprivileged) {
        fx::GiveToChild(dir.path());
        fx::GiveToChild(real);
    }
    ::chmod(real.c_str(), c.mode);
    // Both snapshots are taken after the picture and the link exist, so a name that appears or
    // disappears later is the program's doing.
    const fx::Bytes before = fx::ReadFile(real);
    const std::set<std::string> names = Names(dir.path());

    const std::string target = c.link ? dir / "link.sti" : real;
    std::vector<std::string> argv{VELMORA_CLI, c.command, target};
    if (std::string(c.command) == "delete")
        argv.push_back(c.link ? "link000.bmp" : "real000.bmp");  // pages are named after the path given
    else
        argv.push_back(dir / "pic.bmp");
    // An empty std::function would throw when called, hence the test of c.prepare first.
    // Privileges are dropped before the case's own preparation runs.
    const fx::ChildOutcome o =
        fx::RunChild([&](std::string&) { return fx::Exec(argv); },
                     [&] { return (!c.unprivileged || fx::BecomeUnprivileged()) && (!c.prepare || c.prepare()); });
    EXPECT_EQ(o.signal, 0) << "the program was killed";
    EXPECT_EQ(ResultOfExitStatus(o.status), c.status);
    EXPECT_EQ(Names(dir.path()), names) << "a file was left behind or a name replaced";
    // A rename onto the link's path would leave a regular file of the same name, which the
    // comparison of names can't notice.
    if (c.link) {
        EXPECT_TRUE(fs::is_symlink(dir / "link.sti"));
    }
    // Read through real.sti, so a link case passes only when the edit reached the target.
    EXPECT_EQ(PagesIn(real), c.pagesAfter);
    if (c.status != rc::kOk) {
        EXPECT_EQ(fx::ReadFile(real), before);
    }
}

// An ignored signal stays ignored across exec, so the default action, which kills, is restored
// first. Otherwise a setting inherited from the test runner could hide a program that doesn't
// handle the signal.
bool SmallFileSizeLimit() {
    std::signal(SIGXFSZ, SIG_DFL);
    return fx::LimitFileSize(512);  // less than header and palette
}

// The names become parts of GoogleTest test names, so they have to be unique and made of letters
// and digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, EditCliFiles,
    ::testing::Values(FilesCase{.name = "DeleteThroughALink", .command = "delete", .link = true},
                      FilesCase{.name = "AddThroughALink", .command = "add", .link = true, .pagesAfter = 3},
                      FilesCase{.name = "DeleteOfAReadOnlyImage",
                                .command = "delete",
                                .unprivileged = true,
                                .mode = 0444,
                                .status = rc::kPermissionDenied,
                                .pagesAfter = 2},
                      FilesCase{.name = "AddToAReadOnlyImageThroughALink",
                                .command = "add",
                                .unprivileged = true,
                                .link = true,
                                .mode = 0444,
                                .status = rc::kPermissionDenied,
                                .pagesAfter = 2},
                      FilesCase{.name = "DeleteUnderAFileSizeLimit",
                                .command = "delete",
                                .prepare = SmallFileSizeLimit,
                                .status = rc::kCannotWrite,
                                .pagesAfter = 2},
                      FilesCase{.name = "AddUnderAFileSizeLimit",
                                .command = "add",
                                .prepare = SmallFileSizeLimit,
                                .status = rc::kCannotWrite,
                                .pagesAfter = 2}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

// velmora-cli's command line as a whole: help, version, usage errors, and
// output that cannot be written.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "formats/Ja.h"
#include "formats/Sti.h"
#include "support/Cli.h"
#include "support/Fixtures.h"

namespace {

namespace fs = std::filesystem;

// One command line with the exit status it must give and a piece of text that standard output must
// contain.
struct UsageCase {
    const char* name;
    std::vector<std::string> args;
    int status;
    const char* stdoutHas;  // "" when stdout stays empty
};

// GoogleTest finds this operator and prints the case's name in its messages instead of the raw
// bytes of the struct.
std::ostream& operator<<(std::ostream& os, const UsageCase& c) { return os << c.name; }

class CliCommandLine : public ::testing::TestWithParam<UsageCase> {};

TEST_P(CliCommandLine, ExitsAsDocumented) {
    const UsageCase& c = GetParam();
    const fx::CliOutcome o = fx::RunCli(c.args);
    EXPECT_EQ(o.status, c.status) << o.err;
    // This looks at the first character: an expected text is searched for anywhere in the output,
    // while an empty one demands that nothing at all was printed.
    if (*c.stdoutHas) {
        EXPECT_NE(o.out.find(c.stdoutHas), std::string::npos) << o.out;
    } else {
        EXPECT_EQ(o.out, "");
    }
    // A usage error must name the program on standard error; the branch above has already checked
    // that standard output stayed empty.
    if (c.status == 64) {
        EXPECT_NE(o.err.find("velmora-cli"), std::string::npos);
    }
}

// The last argument turns the case's name into part of the test's name, so names must be unique
// and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, CliCommandLine,
                         ::testing::Values(UsageCase{"Help", {"--help"}, 0, "usage: velmora-cli"},
                                           UsageCase{"HelpAfterCommand", {"list", "--help"}, 0, "usage: velmora-cli"},
                                           UsageCase{"Version", {"--version"}, 0, "velmora-cli 0.3"},
                                           UsageCase{"NoCommand", {}, 64, ""},
                                           UsageCase{"UnknownCommand", {"frobnicate", "x.sti"}, 64, ""},
                                           UsageCase{"ListWithoutFile", {"list"}, 64, ""},
                                           UsageCase{"ListTwoFiles", {"list", "a.sti", "b.sti"}, 64, ""},
                                           UsageCase{"SheetWithoutOutput", {"sheet", "a.sti"}, 64, ""},
                                           UsageCase{"ExtractDirWithoutValue", {"extract", "a.sti", "-C"}, 64, ""}),
                         [](const auto& info) { return std::string(info.param.name); });

// A listing that cannot reach its reader is reported, not taken for success.
TEST(CliOutput, ListingIntoAFullDeviceFails) {
    if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full here";
    fx::TempDir dir;
    fx::Sti sti;
    sti.pages = {fx::SolidPage(4, 4, 3)};
    fx::WriteFile(dir / "a.sti", sti.Build());
    const std::string cmd = fx::ShellQuote(VELMORA_CLI) + " list " + fx::ShellQuote(dir / "a.sti") + " >/dev/full 2>" +
                            fx::ShellQuote(dir / "err");
    const int st = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(st));
    EXPECT_EQ(ResultOfExitStatus(WEXITSTATUS(st)), rc::kCannotWrite);
    const std::string err = fx::ReadText(dir / "err");
    EXPECT_NE(err.find("cannot write to standard output"), std::string::npos) << err;
}

// diff's list of differences into a full device: exit 16, not 1 ("they
// differ"), which a script would act on without the list. (It once exited 1.)
TEST(CliOutput, DifferencesIntoAFullDeviceFail) {
    if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full here";
    fx::TempDir dir;
    fs::create_directories(fs::path(dir / "a"));
    fs::create_directories(fs::path(dir / "b"));
    fx::WriteText(dir / "a/x.txt", "one");
    fx::WriteText(dir / "b/x.txt", "two");
    for (const char* json : {"", " --json"}) {
        SCOPED_TRACE(json);
        const std::string cmd = fx::ShellQuote(VELMORA_CLI) + " diff " + fx::ShellQuote(dir / "a") + " " +
                                fx::ShellQuote(dir / "b") + json + " >/dev/full 2>" + fx::ShellQuote(dir / "err");
        const int st = std::system(cmd.c_str());
        ASSERT_TRUE(WIFEXITED(st));
        EXPECT_EQ(ResultOfExitStatus(WEXITSTATUS(st)), rc::kCannotWrite);
        const std::string err = fx::ReadText(dir / "err");
        EXPECT_NE(err.find("standard output"), std::string::npos) << err;
    }
}

// A named pipe is no STI file: it is refused at once instead of waiting for
// a writer that never comes.
TEST(CliInput, NamedPipeIsRefusedWithoutWaiting) {
    fx::TempDir dir;
    const std::string fifo = dir / "pipe.sti";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    TSti sti;
    EXPECT_EQ(sti.Open(fifo, 0), rc::kCannotOpenSti);
    EXPECT_EQ(sti.Pages().Count(), 0);
}

}  // namespace

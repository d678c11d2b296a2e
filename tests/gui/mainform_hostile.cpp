// Hostile files in the viewer: a file whose header claims far more than its
// bytes can hold is refused with a message before anything is allocated for
// it. Each file is opened in a child process, whose peak memory is measured.
#include <filesystem>
#include <ostream>

#include "support/Child.h"
#include "tests/gui/mainform_fixture.h"

namespace {

using mf::MainFormTest;

// A BMP header claiming 16384 x 16384 pixels at 24 bits, cut after 16 bytes
// of pixel data: 70 bytes in all.
fx::Bytes TruncatedHugeBmp() {
    fx::Bytes b(70, 0);
    b[0] = 'B';
    b[1] = 'M';
    fx::Put32(b, 2, 70);
    fx::Put32(b, 10, 54);
    fx::Put32(b, 14, 40);
    fx::Put32(b, 18, 16384);
    fx::Put32(b, 22, 16384);
    fx::Put16(b, 26, 1);
    fx::Put16(b, 28, 24);
    return b;
}

// 64 bytes: a 16-bit picture claiming 16384 x 16384 pixels and holding none.
fx::Bytes TrueColour64Bytes() { return fx::TrueColorSti(16384, 16384, {}); }

// The real 8,816-byte image with its page count raised, or nothing.
fx::Bytes DamagedRealImage() {
    const std::string dir = fx::RealDataDir();
    fx::Bytes b = dir.empty() ? fx::Bytes() : fx::ReadFile(dir + "/loadscreentab.sti");
    if (b.size() != 8816) return {};
    fx::Put16(b, 28, 500);
    return b;
}

struct HostileCase {
    const char* name;
    const char* file;
    fx::Bytes (*bytes)();
    const char* message;  // the error shown: "%s" stands for the file's name
};

std::ostream& operator<<(std::ostream& os, const HostileCase& c) { return os << c.name; }

class ViewerHostile : public MainFormTest, public ::testing::WithParamInterface<HostileCase> {};

// Far below the 1 GB and more that the claims would take.
constexpr long kPeakAllowanceKb = 64 * 1024;

TEST_P(ViewerHostile, IsRefusedBeforeAllocating) {
    const HostileCase& c = GetParam();
    const fx::Bytes bytes = c.bytes();
    if (bytes.empty()) GTEST_SKIP() << "no real files here";
    const std::string path = Make(c.file);
    fx::WriteFile(path, bytes);
    const long before = fx::CurrentRssKb();
    const fx::ChildOutcome o = fx::RunChild([&](std::string& report) {
        form->DropFiles({QString::fromStdString(path)});
        for (const auto& m : ui.messages) report += m.text.toStdString() + "\n";
        report += form->View().BrokenText().toStdString();
        return 0;
    });
    ASSERT_EQ(o.status, 0) << "signal " << o.signal;
    // Names in a folder listing carry no folder.
    std::string expected = c.message;
    const std::string name = std::filesystem::path(path).filename().string();
    for (std::size_t at = expected.find("%s"); at != std::string::npos; at = expected.find("%s"))
        expected.replace(at, 2, name);
    EXPECT_EQ(o.report, expected) << "the mark, and no dialog box";
    EXPECT_LT(o.maxRssKb - before, kPeakAllowanceKb)
        << "peak " << o.maxRssKb << " kB, " << before << " kB at the start";
}

INSTANTIATE_TEST_SUITE_P(Cases, ViewerHostile,
                         ::testing::Values(HostileCase{"TruncatedBmpClaiming16384Squared", "b/huge.bmp",
                                                       TruncatedHugeBmp, "%s\nBitmap image is not valid: %s"},
                                           HostileCase{"TrueColourSti64Bytes", "s/t.sti", TrueColour64Bytes,
                                                       "%s\nthe 16-bit picture claims 16384 x 16384 pixels, more "
                                                       "than its 0 bytes of data hold (2 a pixel) and more than the "
                                                       "16777216 pixels allowed beyond that"},
                                           HostileCase{"DamagedRealImage", "r/d.sti", DamagedRealImage,
                                                       "%s\npage 4 claims 2588 x 7178 pixels, more than its 0 bytes "
                                                       "of data can describe (127 a byte) and more than the 16777216 "
                                                       "pixels allowed beyond that"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

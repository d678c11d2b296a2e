// Hostile files in the viewer: a file whose header claims far more than its
// bytes can hold is refused with a message before anything is allocated for
// it. Each file is opened in a child process, whose peak memory is measured.
#include <filesystem>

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

struct HostileCase {
    const char* name;
    const char* file;
    fx::Bytes (*bytes)();
    const char* message;  // the start of the error shown, the file name follows
};

class ViewerHostile : public MainFormTest, public ::testing::WithParamInterface<HostileCase> {};

// Far below the 1 GB and more that the claims would take.
constexpr long kPeakAllowanceKb = 64 * 1024;

TEST_P(ViewerHostile, IsRefusedBeforeAllocating) {
    const HostileCase& c = GetParam();
    const std::string path = Make(c.file);
    fx::WriteFile(path, c.bytes());
    const long before = fx::CurrentRssKb();
    const fx::ChildOutcome o = fx::RunChild([&](std::string& report) {
        form->DropFiles({QString::fromStdString(path)});
        for (const auto& m : ui.messages) report += m.text.toStdString() + "\n";
        return 0;
    });
    ASSERT_EQ(o.status, 0) << "signal " << o.signal;
    // Names in a folder listing carry no folder.
    EXPECT_EQ(o.report, std::string(c.message) + std::filesystem::path(path).filename().string() + "\n");
    EXPECT_LT(o.maxRssKb - before, kPeakAllowanceKb)
        << "peak " << o.maxRssKb << " kB, " << before << " kB at the start";
}

INSTANTIATE_TEST_SUITE_P(Cases, ViewerHostile,
                         ::testing::Values(HostileCase{"TruncatedBmpClaiming16384Squared", "b/huge.bmp",
                                                       TruncatedHugeBmp, "Bitmap image is not valid: "}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

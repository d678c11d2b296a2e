// The thumbnails of fixed pictures against those of the release before,
// kept as PNG files (ReferenceCases.h): an enlarged page or one that fits
// keeps every pixel; a reduced one stays within 1 of every channel.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "formats/Results.h"
#include "platform/Png.h"
#include "support/Fixtures.h"
#include "tests/thumbnail/ReferenceCases.h"
#include "thumbnailer/Thumbnail.h"

namespace {

TEST(ThumbnailReference, PixelsAsTheReleaseBefore) {
    for (const thumbref::TCase& c : thumbref::Cases()) {
        fx::TempDir dir;
        fx::WriteFile(dir / "in.sti", c.file);
        TThumbnail t;
        ASSERT_EQ(MakeThumbnail(dir / "in.sti", c.size, t), rc::kOk) << c.name;
        const TPngImage expected =
            LoadPngFile(std::string(VELMORA_SOURCE_DIR) + "/tests/thumbnail/reference/" + c.name + ".png");
        ASSERT_EQ(t.Width, expected.Width) << c.name;
        ASSERT_EQ(t.Height, expected.Height) << c.name;
        ASSERT_FALSE(expected.Indexed) << c.name;
        const int tolerance = c.reduced ? 1 : 0;
        int worst = 0, differing = 0;
        for (int y = 0; y < t.Height; ++y) {
            const std::uint8_t* bgr = expected.Bitmap.ScanLine(y);
            for (int x = 0; x < t.Width; ++x, bgr += 3) {
                const std::uint8_t* got = t.Rgba.data() + (std::size_t(y) * t.Width + x) * 4;
                const int want[4] = {bgr[2], bgr[1], bgr[0], expected.Alpha[std::size_t(y) * t.Width + x]};
                for (int k = 0; k < 4; ++k) {
                    const int d = std::abs(int(got[k]) - want[k]);
                    worst = std::max(worst, d);
                    differing += d > tolerance ? 1 : 0;
                }
            }
        }
        EXPECT_LE(worst, tolerance) << c.name << ": " << differing << " channels beyond " << tolerance;
    }
}

}  // namespace

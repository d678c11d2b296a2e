// The thumbnails of fixed pictures against those of the release before,
// kept as PNG files (ReferenceCases.h): an enlarged page or one that fits
// keeps every pixel; a reduced one stays within 1 of every channel (its
// colours as shown, premultiplied by alpha).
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
        // A reduced pixel's colour is compared as it shows, premultiplied by
        // its alpha: both thumbnails hold 8-bit premultiplied colours, so a
        // pixel of alpha a is only defined to 255 / a in each colour
        // divided out (the alpha itself is compared as it is).
        int worst = 0, differing = 0;
        for (int y = 0; y < t.Height; ++y) {
            const std::uint8_t* bgr = expected.Bitmap.ScanLine(y);
            for (int x = 0; x < t.Width; ++x, bgr += 3) {
                const std::uint8_t* got = t.Rgba.data() + (std::size_t(y) * t.Width + x) * 4;
                const int wantAlpha = expected.Alpha[std::size_t(y) * t.Width + x];
                const int want[4] = {bgr[2], bgr[1], bgr[0], wantAlpha};
                for (int k = 0; k < 4; ++k) {
                    const bool shown = c.reduced && k < 3;
                    const int a = shown ? (int(got[k]) * got[3] + 127) / 255 : got[k];
                    const int b = shown ? (want[k] * wantAlpha + 127) / 255 : want[k];
                    const int d = std::abs(a - b);
                    worst = std::max(worst, d);
                    differing += d > tolerance ? 1 : 0;
                }
            }
        }
        EXPECT_LE(worst, tolerance) << c.name << ": " << differing << " channels beyond " << tolerance;
    }
}

}  // namespace

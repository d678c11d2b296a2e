// TStiFrames, the reader under the Qt image plugin and the GdkPixbuf loader:
// which images it opens and which it refuses, where playback puts each page
// and what a frame holds.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/sti_support.h"
#include "formats/Results.h"
#include "imagecore/StiFrames.h"

namespace {

using stitest::Build;
using stitest::FilledPage;
using stitest::PatternIndex;
using stitest::PatternPage;

fx::Bytes Cut(fx::Bytes b, std::size_t bytes) {
    b.resize(b.size() - bytes);
    return b;
}

struct TCase {
    const char* name;
    std::function<fx::Bytes()> build;
    rc open = rc::kOk;
    int count = 0;
    bool trueColor = false;
    bool animated = false;
    int boxWidth = 0, boxHeight = 0;
    std::vector<std::pair<int, int>> at = {};  // each page's corner in its frame
};

const TCase kCases[] = {
    {.name = "OnePage", .build = [] { return Build({PatternPage(5, 4, 2, 3)}); }, .count = 1},
    {.name = "PagesAtTheirOffsets",
     .build =
         [] {
             return Build({PatternPage(3, 2, -2, -1), PatternPage(4, 2, 1, 3)});
         },
     .count = 2,
     .animated = true,
     .boxWidth = 7,
     .boxHeight = 6,
     .at = {{0, 0}, {3, 4}}},
    {.name = "PagesSpreadBeyondTheLargestBoxStandAtItsCorner",
     .build =
         [] {
             return Build({PatternPage(3, 5, -20000, -20000), PatternPage(6, 2, 20000, 20000)});
         },
     .count = 2,
     .animated = true,
     .boxWidth = 6,
     .boxHeight = 5,
     .at = {{0, 0}, {0, 0}}},
    // A box as wide as the one page and as high as the other would be
    // 32767 x 32767 (a gigabyte a frame from a file of some 130 KB): no
    // frames, each page comes at its own size.
    {.name = "WidePageAndHighPageAreNotPlayedInTheirCrossingsBox",
     .build =
         [] {
             return Build({FilledPage(32767, 1, 5), FilledPage(1, 32767, 6)});
         },
     .count = 2},
    {.name = "TrueColourPicture",
     .build =
         [] {
             return fx::TrueColorSti(2, 2, {0x001F, 0x07C0, 0xF800, 0xFFFF});
         },
     .count = 1,
     .trueColor = true},
    {.name = "NotSti",
     .build =
         [] {
             return fx::Bytes{'P', 'N', 'G', 0};
         },
     .open = rc::kNotSti},
    {.name = "HeaderOnly",
     .build =
         [] {
             return fx::Bytes{'S', 'T', 'C', 'I'};
         },
     .open = rc::kNotSti},
    {.name = "NoPages", .build = [] { return Build({}); }, .open = rc::kBadPageIndex},
    {.name = "OnlyPageEmpty",
     .build =
         [] {
             return Build({fx::Page{0, 3, 0, 0, {}}});
         },
     .open = rc::kEmptyPage},
    {.name = "TableShorterThanItsCount",
     .build =
         [] {
             return Cut(Build({FilledPage(3, 2, 5), FilledPage(4, 2, 6)}), 2 * 16 + 20);
         },
     .open = rc::kIncompleteImage},
    {.name = "LastPageCutShort",
     .build =
         [] {
             return Cut(Build({FilledPage(3, 2, 5), FilledPage(4, 2, 6)}), 2);
         },
     .open = rc::kIncompleteImage},
    {.name = "PageHigherThanItsDataCanDescribe",
     .build = [] { return stitest::TwoPagesWith(0, 12, 3000, 2); },
     .open = rc::kIncompleteImage},
    {.name = "TrueColourPictureCutShort",
     .build =
         [] {
             return fx::TrueColorSti(4, 4, {1, 2, 3, 4});
         },
     .open = rc::kIncompleteImage},
};

class StiFramesOpen : public ::testing::TestWithParam<TCase> {};

TEST_P(StiFramesOpen, OpensOrRefusesAndPlacesEveryPage) {
    const TCase& c = GetParam();
    const fx::Bytes bytes = c.build();
    TStiFrames frames;
    ASSERT_EQ(frames.Open(bytes), c.open);
    if (c.open != rc::kOk) return;
    EXPECT_EQ(frames.Count(), c.count);
    EXPECT_EQ(frames.IsTrueColor(), c.trueColor);
    EXPECT_EQ(frames.Animated(), c.animated);
    if (!c.animated) return;
    EXPECT_EQ(frames.BoxWidth(), c.boxWidth);
    EXPECT_EQ(frames.BoxHeight(), c.boxHeight);
    for (int i = 0; i < frames.Count(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(frames.FrameX(i), c.at[i].first);
        EXPECT_EQ(frames.FrameY(i), c.at[i].second);
        // The frame: the page's pixels at its corner, index 0 around them.
        std::vector<std::uint8_t> frame;
        ASSERT_EQ(frames.FrameIndices(i, frame), rc::kOk);
        ASSERT_EQ(frame.size(), std::size_t(c.boxWidth) * c.boxHeight);
        const TPageInfo& page = frames.Page(i);
        for (int y = 0; y < c.boxHeight; ++y)
            for (int x = 0; x < c.boxWidth; ++x) {
                const int px = x - c.at[i].first, py = y - c.at[i].second;
                const bool inside = px >= 0 && py >= 0 && px < page.width && py < page.height;
                ASSERT_EQ(frame[std::size_t(y) * c.boxWidth + x],
                          inside ? PatternIndex(px, py, page.width, page.height) : 0)
                    << "at " << x << ", " << y;
            }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, StiFramesOpen, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(StiFrames, TrueColourPictureComesOutAsRgb) {
    TStiFrames frames;
    ASSERT_EQ(frames.Open(fx::TrueColorSti(3, 1, {0x001F, 0xF800, 0x0020})), rc::kOk);
    std::vector<std::uint8_t> rgb;
    ASSERT_EQ(frames.TrueColorRgb(rgb), rc::kOk);
    // RGB565 as extract --png writes it: each channel widened by repeating its
    // top bits, and green's lowest bit kept (0x0020 is green 1 of 63).
    EXPECT_EQ(rgb, (std::vector<std::uint8_t>{0, 0, 255, 255, 0, 0, 0, 4, 0}));
}

}  // namespace

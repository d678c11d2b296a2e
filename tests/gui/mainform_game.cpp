// The Picture menu's game drawing: Game Shadows draws palette entry 254 as
// the game draws a shadow, what lies behind darkened, on the page, the sheet
// and the playback frame; off, the picture is drawn as laid out.
#include <QAction>
#include <QApplication>
#include <QImage>
#include <functional>
#include <string>
#include <vector>

#include "app/Picture.h"
#include "platform/IniFile.h"
#include "tests/gui/mainform_fixture.h"

namespace {

using mf::MainFormTest;

// A page whose rows are each one literal run of the given palette entries.
fx::Page IndexPage(const std::vector<std::vector<std::uint8_t>>& rows, std::int16_t ox = 0, std::int16_t oy = 0) {
    fx::Page page{std::int16_t(rows.empty() ? 0 : rows[0].size()), std::int16_t(rows.size()), ox, oy, {}};
    for (const auto& row : rows) {
        page.data.push_back(std::uint8_t(row.size()));
        page.data.insert(page.data.end(), row.begin(), row.end());
        page.data.push_back(0);
    }
    return page;
}

QColor Entry(int i) {
    const std::uint32_t c = fx::DefaultPaletteColour(i);
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

// --- the rule

struct ShadeCase {
    std::string name;
    std::uint32_t behind;
    std::uint32_t shadow;
};
void PrintTo(const ShadeCase& c, std::ostream* os) { *os << c.name; }

class ShadowRule : public ::testing::TestWithParam<ShadeCase> {};

TEST_P(ShadowRule, EachChannelTimes048WithoutTheFraction) {
    EXPECT_EQ(ShadowOf(GetParam().behind), GetParam().shadow);
}

INSTANTIATE_TEST_SUITE_P(Table, ShadowRule,
                         ::testing::Values(ShadeCase{"WorkspaceGrey", 0xFF808080u, 0xFF3D3D3Du},  // 61.44
                                           ShadeCase{"White", 0xFFFFFFFFu, 0xFF7A7A7Au},          // 122.4
                                           ShadeCase{"CheckerGrey", 0xFFCCCCCCu, 0xFF616161u},    // 97.92
                                           ShadeCase{"Black", 0xFF000000u, 0xFF000000u},
                                           ShadeCase{"ChannelsApart", 0xFF0A6432u, 0xFF043018u},  // 4.8, 48, 24
                                           ShadeCase{"AlphaKept", 0x40FFFFFFu, 0x407A7A7Au}),
                         [](const auto& info) { return info.param.name; });

// --- in the window

struct ShadowCase {
    std::string name;
    std::function<void(TMainForm&)> setUp;  // before the image opens
    std::function<void(TMainForm&)> then;   // after it has opened
    int zoom = 1;
    QPoint origin;           // where page 0's top-left pixel stands in the picture
    QColor shadow;           // what its pixel (1, 0), entry 254, shows
    QColor seeThrough;       // what its pixel (2, 0), entry 0, shows
};
void PrintTo(const ShadowCase& c, std::ostream* os) { *os << c.name; }

class GameShadows : public MainFormTest, public ::testing::WithParamInterface<ShadowCase> {
protected:
    // Page 0: entries 1, 254, 0 in its one row; page 1 the same one column
    // further right by its offsets.
    std::string Sprite() {
        fx::Sti sti;
        sti.pages = {IndexPage({{1, 254, 0}}), IndexPage({{1, 254, 0}}, 1, 0)};
        const std::string path = Make("sprite.sti");
        fx::WriteFile(path, sti.Build());
        return path;
    }
    // The picture control as painted, at picture pixel (x, y).
    QColor Painted(int x, int y) {
        const QImage shown = form->Image->grab().toImage();
        const int zoom = form->Image->Zoom();
        return shown.pixelColor(x * zoom, y * zoom);
    }
};

TEST_P(GameShadows, EntryTwoFiftyFourDarkensWhatLiesBehind) {
    const ShadowCase& c = GetParam();
    if (c.setUp) c.setUp(*form);
    form->show();
    ASSERT_EQ(form->OpenPath(Sprite()), rc::kOk);
    for (int z = 1; z < c.zoom; ++z) form->ZoomIn->trigger();
    if (c.then) c.then(*form);
    QApplication::processEvents();

    // Off: entry 254 is its palette colour, as the window is laid out.
    ASSERT_FALSE(form->GameShadows->isChecked());
    EXPECT_FALSE(form->Image->HasShadows());
    EXPECT_EQ(Painted(c.origin.x() + 1, c.origin.y()), Entry(254));

    form->GameShadows->trigger();
    QApplication::processEvents();
    EXPECT_TRUE(form->Image->HasShadows());
    EXPECT_EQ(Painted(c.origin.x() + 1, c.origin.y()), c.shadow);
    EXPECT_EQ(Painted(c.origin.x(), c.origin.y()), Entry(1)) << "other entries keep their colours";
    EXPECT_EQ(Painted(c.origin.x() + 2, c.origin.y()), c.seeThrough);
    // The bitmap (what Save as and Copy take) keeps the palette's colour.
    EXPECT_EQ(form->Image->Bitmap().Pixel(c.origin.x() + 1, c.origin.y()), fx::DefaultPaletteColour(254));

    form->GameShadows->trigger();
    QApplication::processEvents();
    EXPECT_FALSE(form->Image->HasShadows());
    EXPECT_EQ(Painted(c.origin.x() + 1, c.origin.y()), Entry(254));
}

const QColor kGrey(128, 128, 128);
const QColor kGreyShadow(61, 61, 61);

INSTANTIATE_TEST_SUITE_P(
    Table, GameShadows,
    ::testing::Values(
        ShadowCase{.name = "Page", .shadow = kGreyShadow, .seeThrough = kGrey},
        ShadowCase{.name = "PageZoomed", .zoom = 3, .shadow = kGreyShadow, .seeThrough = kGrey},
        ShadowCase{.name = "RedWorkspace",
                   .then = [](TMainForm& w) { w.SetWorkspaceColor(0x0000FF); },
                   .shadow = QColor(122, 0, 0),
                   .seeThrough = QColor(255, 0, 0)},
        // Picture pixel (1, 0) lies in the checkerboard's light square.
        ShadowCase{.name = "Checkerboard",
                   .then = [](TMainForm& w) { w.Checkerboard->trigger(); },
                   .shadow = QColor(122, 122, 122),
                   .seeThrough = QColor(255, 255, 255)},
        // The sheet: page 0 inside its line, at (1, 1).
        ShadowCase{.name = "Sheet",
                   .setUp = [](TMainForm&) { Settings().AllPagesinOne = true; },
                   .origin = QPoint(1, 1),
                   .shadow = kGreyShadow,
                   .seeThrough = kGrey},
        // Playback: the second frame, page 1 one column right in the box.
        ShadowCase{.name = "PlaybackFrame",
                   .then =
                       [](TMainForm& w) {
                           w.Play->trigger();
                           w.AnimationFrame();
                       },
                   .origin = QPoint(1, 0),
                   .shadow = kGreyShadow,
                   .seeThrough = kGrey}),
    [](const auto& info) { return info.param.name; });

TEST_F(MainFormTest, GameShadowsFollowThePlaybackFromFrameToFrame) {
    fx::Sti sti;
    sti.pages = {IndexPage({{254, 1}}), IndexPage({{1, 254}})};
    fx::WriteFile(Make("walk.sti"), sti.Build());
    form->show();
    ASSERT_EQ(form->OpenPath(dir / "walk.sti"), rc::kOk);
    form->GameShadows->trigger();
    form->Play->trigger();
    ASSERT_TRUE(form->Playing());
    for (int frame = 0; frame < 3; ++frame) {
        QApplication::processEvents();
        const QImage shown = form->Image->grab().toImage();
        const int shadowAt = form->PageIndex == 0 ? 0 : 1;
        EXPECT_EQ(shown.pixelColor(shadowAt, 0), QColor(61, 61, 61)) << "frame " << frame;
        EXPECT_EQ(shown.pixelColor(1 - shadowAt, 0), Entry(1)) << "frame " << frame;
        form->AnimationFrame();
    }
    form->StopAnimation();
}

TEST_F(MainFormTest, GameShadowsLeaveOtherPicturesAlone) {
    // A 16-bit picture and a BMP have no palette entries: nothing is marked.
    fx::WriteFile(Make("true.sti"), fx::TrueColorSti(2, 1, {0xFFFF, 0x0000}));
    mf::WriteBmp(Make("pic.bmp"), 3, 2);
    Settings().GameShadows = true;
    ASSERT_EQ(form->OpenPath(dir / "true.sti"), rc::kOk);
    EXPECT_FALSE(form->Image->HasShadows());
    ASSERT_EQ(form->OpenPath(dir / "pic.bmp"), rc::kOk);
    EXPECT_FALSE(form->Image->HasShadows());
}

TEST_F(MainFormTest, GameShadowsAreRememberedOnceChanged) {
    const std::string ini = dir / "velmora.ini";
    fx::Sti sti;
    sti.pages = {IndexPage({{254}})};
    fx::WriteFile(Make("s.sti"), sti.Build());
    ASSERT_EQ(form->OpenPath(dir / "s.sti"), rc::kOk);
    form.reset();
    EXPECT_FALSE(std::filesystem::exists(ini)) << "nothing written before the user changes it";

    form = std::make_unique<TMainForm>();
    form->GameShadows->trigger();
    EXPECT_EQ(TIniFile(ini).ReadString("Main", "GameShadows", "none"), "1");
    form.reset();
    Settings() = TSettings{};
    LoadSettings();
    form = std::make_unique<TMainForm>();
    EXPECT_TRUE(form->GameShadows->isChecked());
    ASSERT_EQ(form->OpenPath(dir / "s.sti"), rc::kOk);
    EXPECT_TRUE(form->Image->HasShadows());
}

}  // namespace

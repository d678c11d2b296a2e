// PNG pictures in the viewer: opened like BMP pictures (a PNG path lists the
// PNG pictures of its folder), a palette PNG's indices in the status bar and
// its palette in the palette window, and a damaged one reported as a BMP is.
#include <QAction>
#include <QLabel>

#include "app/PaletteFrm.h"
#include "platform/Png.h"
#include "tests/gui/mainform_fixture.h"

namespace {

using mf::MainFormTest;

class PngTest : public MainFormTest {
protected:
    // A palette PNG of 3 x 2 pixels, indices 0..5, entry i of colour (i, 2i, 3i).
    std::string PalettePng(const std::string& relative) {
        std::array<std::uint8_t, 768> palette{};
        for (int i = 0; i < 256; ++i) {
            palette[std::size_t(i) * 3] = std::uint8_t(i);
            palette[std::size_t(i) * 3 + 1] = std::uint8_t(2 * i);
            palette[std::size_t(i) * 3 + 2] = std::uint8_t(3 * i);
        }
        const std::vector<std::uint8_t> indices = {0, 1, 2, 3, 4, 5};
        const std::string path = Make(relative);
        SavePngFile(path, EncodePalettePng(3, 2, indices, palette));
        return path;
    }
    std::string RgbPng(const std::string& relative, int width, int height) {
        TBitmap bitmap;
        bitmap.SetSize(width, height);
        const std::string path = Make(relative);
        SavePngFile(path, EncodeRgbPng(bitmap));
        return path;
    }
};

TEST_F(PngTest, APngPathListsThePngsOfItsFolderAndStepsThroughThem) {
    PalettePng("a.png");
    RgbPng("b.png", 7, 5);
    mf::WriteBmp(Make("c.bmp"), 4, 4);
    ASSERT_EQ(form->OpenPath(dir / "a.png"), rc::kOk);
    EXPECT_EQ(form->Browser().Mode(), mode::kPictureFolder);
    EXPECT_EQ(mf::Names(form->Browser().Items()), (std::vector<std::string>{"a.png", "b.png"}));
    EXPECT_EQ(Caption(), "Velmora - a.png (3,2)");
    form->Actions().Button(QStringLiteral("NextBtn"))->click();
    EXPECT_EQ(Caption(), "Velmora - b.png (7,5)");
    EXPECT_TRUE(ui.messages.empty());
    // A BMP path still lists the BMP pictures only.
    ASSERT_EQ(form->OpenPath(dir / "c.bmp"), rc::kOk);
    EXPECT_EQ(form->Browser().Items().Count(), 1);
}

TEST_F(PngTest, APalettePngShowsItsIndicesAndItsPalette) {
    ASSERT_EQ(form->OpenPath(PalettePng("p.png")), rc::kOk);
    form->Actions().Action(QStringLiteral("ShowStatusBar"))->trigger();
    form->Actions().Action(QStringLiteral("ShowPalette"))->trigger();
    emit form->Picture().MouseMove(Qt::NoButton, Qt::NoModifier, 2, 1);  // index 5
    EXPECT_TRUE(form->findChild<QLabel*>(QStringLiteral("StatusLine"))->text().startsWith("2, 1  index 5"))
        << form->findChild<QLabel*>(QStringLiteral("StatusLine"))->text().toStdString();
    TPaletteGrid* grid = form->PaletteWindow().Grid;
    ASSERT_TRUE(grid->HasPalette());
    EXPECT_EQ(grid->Colour(5), QColor(5, 10, 15));
    EXPECT_EQ(grid->Marked(), 5);

    // An RGB PNG has neither.
    ASSERT_EQ(form->OpenPath(RgbPng("q/rgb.png", 3, 2)), rc::kOk);
    emit form->Picture().MouseMove(Qt::NoButton, Qt::NoModifier, 2, 1);
    EXPECT_EQ(form->findChild<QLabel*>(QStringLiteral("StatusLine"))->text().indexOf("index"), -1)
        << form->findChild<QLabel*>(QStringLiteral("StatusLine"))->text().toStdString();
    EXPECT_FALSE(grid->HasPalette());
}

TEST_F(PngTest, ADamagedPngIsShownBrokenUnderItsName) {
    mf::WriteBmp(Make("ok.bmp"), 6, 6);
    ASSERT_EQ(form->OpenPath(dir / "ok.bmp"), rc::kOk);
    fx::WriteText(Make("d/broken.png"), "\x89PNG\r\n\x1a\nnot really");
    form->DropFiles({QString::fromStdString(dir / "d/broken.png")});
    EXPECT_TRUE(ui.messages.empty()) << "no dialog box";
    const std::string text = form->View().BrokenText().toStdString();
    EXPECT_EQ(text.substr(0, text.find('\n')), "broken.png") << text;
    EXPECT_GT(text.size(), std::string("broken.png\n").size()) << "with a reason";
    EXPECT_EQ(Caption(), "Velmora - broken.png");
    EXPECT_FALSE(form->Picture().HasPicture());
}

}  // namespace

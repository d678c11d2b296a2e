// Copy and Paste through the clipboard.
#include <gtest/gtest.h>

#include <QLabel>
#include <filesystem>
#include <ostream>

#include "platform/Bmp.h"

#include "tests/gui/dialogs_main_window.h"

namespace {

// Checks that Copy and Paste move pictures between the main window and the clipboard kept by the
// fake desktop, so the real clipboard is not involved. Tests set ui.clipboard and
// ui.clipboardHasImage, call the button handlers, and compare pixels through two helpers that
// bridge the bitmap's and Qt's colour layouts. Pasting is expected to replace the picture but
// leave the caption, the page counter and the browser position alone. The parameterised part
// checks which colour turns transparent once a pasted or opened BMP has taken the place of an STI.
class ClipboardTest : public dlg::WindowFixture {};

// Bitmap colours keep red in the lowest byte, so 0x563412 becomes red 0x12, green 0x34, blue 0x56.
// qRgb sets alpha to 255.
QRgb Rgb(std::uint32_t colour) { return qRgb(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF); }

// A picture whose every pixel differs, with an alpha channel as screenshots may have.
QImage Screenshot(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32);
    // The channels stay within 0 to 255 only up to 9 by 6 pixels: red reaches 250 at x = 8 and
    // green 0 at y = 5.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) image.setPixel(x, y, qRgba(10 + 30 * x, 200 - 40 * y, 7 * (x + y), 255));
    return image;
}

// A failed ASSERT here leaves only this helper; the calling test carries on with its next line.
void ExpectBitmapShows(const TBitmap& bitmap, const QImage& image) {
    ASSERT_EQ(bitmap.Width(), image.width());
    ASSERT_EQ(bitmap.Height(), image.height());
    // Alpha is forced to 255 on the image side because Rgb() yields opaque colours, so only red,
    // green and blue are compared.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ASSERT_EQ(Rgb(bitmap.Pixel(x, y)), image.pixel(x, y) | 0xFF000000u) << x << "," << y;
}

TEST_F(ClipboardTest, CopyWithNothingOnScreenLeavesTheClipboard) {
    QImage theirs(2, 2, QImage::Format_RGB32);
    theirs.fill(Qt::red);
    ui.clipboard = theirs;
    ui.clipboardHasImage = true;
    main->CopyBtnClick(main->Actions().Button(QStringLiteral("CopyBtn")));
    // The write count catches a copy that would put back an equal image, which the comparison
    // below could not tell apart.
    EXPECT_EQ(ui.clipboardWrites, 0);
    EXPECT_EQ(ui.clipboard, theirs);
}

TEST_F(ClipboardTest, CopyPutsThePageOnTheClipboard) {
    Open(WriteSti("tiles.sti", dlg::ThreePages()));
    main->CopyBtnClick(main->Actions().Button(QStringLiteral("CopyBtn")));
    ASSERT_EQ(ui.clipboardWrites, 1);
    ExpectBitmapShows(main->Picture().Bitmap(), ui.clipboard);
    // Page 0 is filled with palette index 10, so this ties the copied picture to the STI's palette
    // and not just to the screen.
    EXPECT_EQ(Rgb(main->Picture().Bitmap().Pixel(0, 0)), Rgb(fx::DefaultPaletteColour(10)));
}

TEST_F(ClipboardTest, PasteWithoutAPictureChangesNothing) {
    Open(WriteSti("tiles.sti", dlg::ThreePages()));
    const TBitmap before = main->Picture().Bitmap();
    ui.clipboardHasImage = false;
    main->PasteBtnClick(main->Actions().Button(QStringLiteral("PasteBtn")));
    EXPECT_TRUE(dlg::SamePixels(main->Picture().Bitmap(), before));
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(ClipboardTest, PasteReplacesOnlyThePictureAndSaveAsWritesIt) {
    Open(WriteSti("tiles.sti", dlg::ThreePages()));
    // Transparency is switched on before the paste so that the check below can tell whether
    // pasting resets it.
    main->Picture().SetTransparent(true);
    const QString caption = main->windowTitle();
    const QString counter = main->findChild<QLabel*>(QStringLiteral("CountShower"))->text();
    const int mode = main->Browser().Mode(), item = main->Browser().Item(), page = main->Browser().Page();

    const QImage shot = Screenshot(7, 5);
    ui.clipboard = shot;
    ui.clipboardHasImage = true;
    main->PasteBtnClick(main->Actions().Button(QStringLiteral("PasteBtn")));

    ExpectBitmapShows(main->Picture().Bitmap(), shot);
    EXPECT_TRUE(main->Picture().HasPicture());
    EXPECT_EQ(main->Picture().size(), QSize(7, 5)) << "the control takes the pasted size";
    EXPECT_EQ(main->windowTitle(), caption);
    EXPECT_EQ(main->findChild<QLabel*>(QStringLiteral("CountShower"))->text(), counter);
    EXPECT_TRUE(main->Picture().Transparent());
    EXPECT_EQ(main->Browser().Mode(), mode);
    EXPECT_EQ(main->Browser().Item(), item);
    EXPECT_EQ(main->Browser().Page(), page);

    ui.saveChoice = QString::fromStdString(dir / "pasted.bmp");
    // The saved file must hold the pasted pixels, not the STI page that the browser still points
    // at.
    main->SaveAsBtnClick(main->Actions().Button(QStringLiteral("SaveAsBtn")));
    TBitmap written;
    LoadBmpFile(dir / "pasted.bmp", written);
    ExpectBitmapShows(written, shot);

    // And Copy hands the pasted picture back.
    main->CopyBtnClick(main->Actions().Button(QStringLiteral("CopyBtn")));
    ExpectBitmapShows(main->Picture().Bitmap(), ui.clipboard);
}

TEST_F(ClipboardTest, PasteIntoAFreshWindowShowsThePicture) {
    ui.clipboard = Screenshot(3, 2);
    ui.clipboardHasImage = true;
    main->PasteBtnClick(main->Actions().Button(QStringLiteral("PasteBtn")));
    EXPECT_TRUE(main->Picture().HasPicture());
    ExpectBitmapShows(main->Picture().Bitmap(), ui.clipboard);
}

// A BMP or a pasted picture has no transparent colour of its own: with
// transparency on, it uses the colour of its bottom-left pixel, never the key
// colour of the STI shown before it.
struct OwnKeyCase {
    // Becomes the test's name suffix, so it may hold only letters, digits and underscores.
    const char* name;
    bool paste;  // else opened from a BMP file
};

std::ostream& operator<<(std::ostream& os, const OwnKeyCase& c) { return os << c.name; }

class OwnTransparentColour : public dlg::WindowFixture, public ::testing::WithParamInterface<OwnKeyCase> {};

TEST_P(OwnTransparentColour, IsTheBottomLeftPixel) {
    // The STI comes first so that its key colour is in place and could wrongly carry over to the
    // next picture.
    Open(WriteSti("tiles.sti", dlg::ThreePages()));
    const std::uint32_t stiKey = fx::DefaultPaletteColour(0);
    ASSERT_EQ(main->Browser().Image().TransparentColor, stiKey);
    constexpr std::uint32_t kBottomLeft = 0x563412;
    TBitmap picture;
    picture.SetPixelFormat(TPixelFormat::pf24bit);
    picture.SetSize(3, 2);
    // The STI's key sits top left and the expected key bottom left. A second pixel of the
    // bottom-left colour at (2, 0) shows that matching goes by colour, not by position.
    picture.SetPixel(0, 0, stiKey);
    picture.SetPixel(2, 0, kBottomLeft);
    picture.SetPixel(0, 1, kBottomLeft);
    if (GetParam().paste) {
        QImage image(3, 2, QImage::Format_RGB32);
        // Carries the same pixels as the BMP branch, converted to Qt's layout, so both cases share
        // the expectations below.
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x) image.setPixel(x, y, Rgb(picture.Pixel(x, y)));
        ui.clipboard = image;
        ui.clipboardHasImage = true;
        main->PasteBtnClick(main->Actions().Button(QStringLiteral("PasteBtn")));
    } else {
        std::filesystem::create_directory(dir / "pictures");
        SaveBmpFile(dir / "pictures/p.bmp", picture);
        Open(dir / "pictures/p.bmp");
    }
    main->Picture().SetTransparent(true);
    main->Picture().Modified();
    EXPECT_EQ(main->Picture().TransparentColor(), kBottomLeft);
    const QImage& shown = main->Picture().Shown();
    EXPECT_EQ(qAlpha(shown.pixel(0, 1)), 0) << "the bottom-left colour is see-through";
    EXPECT_EQ(qAlpha(shown.pixel(2, 0)), 0);
    EXPECT_EQ(qAlpha(shown.pixel(0, 0)), 255) << "the STI's key colour is not";
    EXPECT_EQ(qAlpha(shown.pixel(1, 1)), 255);
}

INSTANTIATE_TEST_SUITE_P(Cases, OwnTransparentColour,
                         ::testing::Values(OwnKeyCase{"Pasted", true}, OwnKeyCase{"OpenedBmp", false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

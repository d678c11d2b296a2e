// Save as with a ".png" name: the page as a palette PNG with its offsets, the
// sheet as a palette PNG with its JSON beside it, anything else as RGB.
#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>

#include "formats/Sti.h"
#include "formats/StiDecoder.h"
#include "platform/Png.h"
#include "tests/gui/dialogs_main_window.h"

namespace {

namespace fs = std::filesystem;

// SaveAs goes through the button's own handler and then reads the written file back, so each test
// compares what landed on disk. Image gives them a sheet whose page 1 has known indices and
// offsets.
class SaveAsPngTest : public dlg::WindowFixture {
protected:
    // Entries 1 and 2 of the palette are equal: only the indices tell them apart.
    fx::Sti Image() {
        fx::Sti sti = dlg::ThreePages();
        sti.palette.assign(768, 0);
        // Entry i becomes (i, 255 - i, 7), so entry 1 is (1, 254, 7).
        for (int i = 0; i < 256; ++i) {
            sti.palette[3 * i] = static_cast<std::uint8_t>(i);
            sti.palette[3 * i + 1] = static_cast<std::uint8_t>(255 - i);
            sti.palette[3 * i + 2] = 7;
        }
        // Bytes 3 to 5 go over bytes 6 to 8: entry 2 is now (1, 254, 7) too, and a writer that
        // looked indices up by colour would mix the two.
        std::copy_n(sti.palette.begin() + 3, 3, sti.palette.begin() + 6);
        // A page 3 wide and 1 high at offset (-12, -3). Its data are a run of three literal
        // indices, 2 1 2, and the 0 that ends the row.
        sti.pages[1] = fx::Page{3, 1, -12, -3, {3, 2, 1, 2, 0}};
        return sti;
    }
    TPngImage SaveAs(const std::string& name) {
        // The answer must be in place before the click, since the save dialog is answered from it
        // while the handler runs.
        ui.saveChoice = QString::fromStdString(dir / name);
        main->SaveAsBtnClick(main->Actions().Action(QStringLiteral("SaveAs")));
        EXPECT_TRUE(ui.messages.empty());
        return LoadPngFile(dir / name);
    }
};

TEST_F(SaveAsPngTest, OffersPngAfterBmp) {
    Open(WriteSti("tiles.sti", Image()));
    ui.saveChoice = QString::fromStdString(dir / "page.bmp");
    main->SaveAsBtnClick(main->Actions().Action(QStringLiteral("SaveAs")));
    EXPECT_EQ(ui.saveFilter, QStringLiteral("*.bmp|*.bmp|*.png|*.png"));
    EXPECT_EQ(ui.saveDefaultExt, QStringLiteral("bmp"));
    EXPECT_EQ(fx::ReadFile(dir / "page.bmp").at(0), 'B');
}

TEST_F(SaveAsPngTest, PageAsPaletteIndicesWithItsOffsets) {
    Settings().AllPagesinOne = false;
    Open(WriteSti("tiles.sti", Image()));
    // The page is turned before saving, as the save takes the page on show and page 1 is the one
    // with the prepared indices.
    main->Actions().Button(QStringLiteral("NextPageBtn"))->click();
    ASSERT_EQ(main->Browser().Page(), 1);
    // The capital letters show that the format is chosen from the ending whatever its case.
    const TPngImage png = SaveAs("page.PNG");
    ASSERT_TRUE(png.Indexed);
    EXPECT_EQ(png.Indices, (std::vector<std::uint8_t>{2, 1, 2}));
    EXPECT_EQ(png.PaletteCount(), 256);
    // A PNG's alpha list may be shorter than its palette, and entries beyond it are opaque. One 0
    // therefore makes entry 0 alone see-through.
    EXPECT_EQ(png.PaletteAlpha, std::vector<std::uint8_t>{0});
    ASSERT_TRUE(png.HasOffset);
    EXPECT_EQ(png.Offset, (TPngOffset{-12, -3}));
    // Qt reads the same picture.
    const QImage qt(QString::fromStdString(dir / "page.PNG"));
    ASSERT_FALSE(qt.isNull());
    EXPECT_EQ(qt.pixelIndex(1, 0), 1);
}

TEST_F(SaveAsPngTest, SheetAsPaletteIndicesAndItsJsonWhereTheDispFileGoes) {
    Settings().AllPagesinOne = true;
    Settings().WriteDisp = true;
    Open(WriteSti("tiles.sti", Image()));
    const TPngImage png = SaveAs("sheet.png");
    TSti sti;
    // The expected sheet is rendered straight from the source file, apart from the window that
    // saved it.
    ASSERT_EQ(sti.Open(dir / "tiles.sti", 0), rc::kOk);
    std::vector<std::uint8_t> indices;
    int width = 0, height = 0;
    ASSERT_EQ(TStiDecoder(sti).RenderSheetIndices(indices, width, height), rc::kOk);
    ASSERT_TRUE(png.Indexed);
    EXPECT_EQ(png.Width, width);
    EXPECT_EQ(png.Indices, indices);
    // A sheet holds several pages, each with its own offset, so the offsets go to the JSON
    // instead.
    EXPECT_FALSE(png.HasOffset);
    const std::string json = fx::ReadText(dir / "sheet.json");
    EXPECT_NE(json.find("\"offset\": {\n        \"x\": -12,\n        \"y\": -3"), std::string::npos) << json;
    EXPECT_NE(json.find("\"image\": \"sheet.png\""), std::string::npos);
    EXPECT_FALSE(fs::exists(dir / "sheet.txt")) << "the disp file is the BMP's companion";
}

TEST_F(SaveAsPngTest, NoJsonWithoutTheDispSetting) {
    Settings().AllPagesinOne = true;
    Settings().WriteDisp = false;
    Open(WriteSti("tiles.sti", Image()));
    SaveAs("sheet.png");
    EXPECT_FALSE(fs::exists(dir / "sheet.json"));
}

TEST_F(SaveAsPngTest, PastedPictureAsRgb) {
    Settings().AllPagesinOne = false;
    Open(WriteSti("tiles.sti", Image()));
    QImage pasted(2, 1, QImage::Format_RGB32);
    pasted.setPixel(0, 0, qRgb(1, 2, 3));
    pasted.setPixel(1, 0, qRgb(200, 100, 50));
    ui.clipboardHasImage = true;
    ui.clipboard = pasted;
    main->PasteBtnClick(main->Actions().Button(QStringLiteral("PasteBtn")));
    const TPngImage png = SaveAs("pasted.png");
    ASSERT_FALSE(png.Indexed);
    // Pixel gives red in the lowest byte: (1, 2, 3) reads 0x030201, and (200, 100, 50), or C8 64
    // 32 in hex, reads 0x3264C8.
    EXPECT_EQ(png.Bitmap.Pixel(0, 0), 0x030201u);
    EXPECT_EQ(png.Bitmap.Pixel(1, 0), 0x3264C8u);
}

TEST_F(SaveAsPngTest, BmpPictureAsRgb) {
    Open(WriteBmp("shot.bmp", 3, 2));
    const TPngImage png = SaveAs("shot.png");
    ASSERT_FALSE(png.Indexed);
    TBitmap bmp;
    LoadBmpFile(dir / "shot.bmp", bmp);
    EXPECT_TRUE(dlg::SamePixels(png.Bitmap, bmp));
}

}  // namespace

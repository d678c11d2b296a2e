// PCX pictures in the viewer: opened like BMP and PNG pictures (a PCX path
// lists the PCX pictures of its folder, the extension's letter case
// ignored), an indexed one's indices in the status bar and its palette in
// the palette window, what check finds in it at the status bar's right,
// Save as and Copy of what is shown, and a damaged one refused with its
// reason in the message and the status bar.
#include <QAction>
#include <QImage>
#include <QLabel>

#include "app/PaletteFrm.h"
#include "formats/Check.h"
#include "platform/Png.h"
#include "support/PcxFile.h"
#include "tests/gui/mainform_fixture.h"

namespace {

using fx::Bytes;
using mf::MainFormTest;

// Entry i of (i, 2i, 3i).
Bytes TimesPalette() {
    Bytes p(768);
    for (int i = 0; i < 256; ++i) {
        p[std::size_t(i) * 3] = std::uint8_t(i);
        p[std::size_t(i) * 3 + 1] = std::uint8_t(2 * i);
        p[std::size_t(i) * 3 + 2] = std::uint8_t(3 * i);
    }
    return p;
}

// An 8-bit PCX of 3 x 2 pixels, indices 0..4 and 200 (a byte the stream
// must escape), in lines of 4 bytes: the fourth byte of each line (index 9)
// is padding, which is no pixel.
Bytes PaddedPcx() {
    return fx::PcxBytes({.xMax = 2, .yMax = 1, .bytesPerLine = 4}, fx::LiteralStream({0, 1, 2, 9, 3, 4, 200, 9}),
                        TimesPalette());
}
const std::uint8_t kPaddedIndices[] = {0, 1, 2, 3, 4, 200};

// A PCX of three 8-bit planes (red, green and blue lines), 2 x 1 pixels.
Bytes RgbPcx() {
    return fx::PcxBytes({.xMax = 1, .yMax = 0, .planes = 3, .bytesPerLine = 2},
                        fx::LiteralStream({10, 250, 20, 240, 30, 230}));
}

class PcxTest : public MainFormTest {
protected:
    std::string Pcx(const std::string& relative, const Bytes& bytes) {
        const std::string path = Make(relative);
        fx::WriteFile(path, bytes);
        return path;
    }
    QColor Shown(int x, int y) const {
        const std::uint32_t c = form->Picture().Bitmap().Pixel(x, y);
        return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
    }
    std::string Status() const { return form->findChild<QLabel*>(QStringLiteral("StatusLine"))->text().toStdString(); }
};

TEST_F(PcxTest, APcxPathListsThePcxPicturesOfItsFolderInAnyLetterCase) {
    Pcx("a.pcx", PaddedPcx());
    Pcx("b.PCX", RgbPcx());
    mf::WriteBmp(Make("c.bmp"), 4, 4);
    Pcx("d.png", PaddedPcx());  // no PNG, and not listed with the PCX pictures
    ASSERT_EQ(form->OpenPath(dir / "a.pcx"), rc::kOk);
    EXPECT_EQ(form->Browser().Mode(), mode::kPictureFolder);
    EXPECT_EQ(mf::Names(form->Browser().Items()), (std::vector<std::string>{"a.pcx", "b.PCX"}));
    EXPECT_EQ(Caption(), "Velmora - a.pcx (3,2)");
    EXPECT_EQ(Counter(), "2/1");
    form->Actions().Button(QStringLiteral("NextBtn"))->click();
    EXPECT_EQ(Caption(), "Velmora - b.PCX (2,1)");
    EXPECT_TRUE(ui.messages.empty());
    // An upper-case path is the same list.
    ASSERT_EQ(form->OpenPath(dir / "b.PCX"), rc::kOk);
    EXPECT_EQ(form->Browser().Items().Count(), 2);
    EXPECT_EQ(form->Browser().Item(), 1);
    // A BMP path still lists the BMP pictures only.
    ASSERT_EQ(form->OpenPath(dir / "c.bmp"), rc::kOk);
    EXPECT_EQ(form->Browser().Items().Count(), 1);
}

TEST_F(PcxTest, AnIndexedPcxShowsItsColoursIndicesAndPalette) {
    ASSERT_EQ(form->OpenPath(Pcx("p.pcx", PaddedPcx())), rc::kOk);
    ASSERT_EQ(form->Picture().Bitmap().Width(), 3);
    ASSERT_EQ(form->Picture().Bitmap().Height(), 2);
    for (int i = 0; i < 6; ++i) {
        const int v = kPaddedIndices[i];
        EXPECT_EQ(Shown(i % 3, i / 3), QColor(v, (2 * v) & 0xFF, (3 * v) & 0xFF)) << i;
    }
    form->Actions().Action(QStringLiteral("ShowStatusBar"))->trigger();
    form->Actions().Action(QStringLiteral("ShowPalette"))->trigger();
    emit form->Picture().MouseMove(Qt::NoButton, Qt::NoModifier, 2, 1);
    EXPECT_TRUE(form->findChild<QLabel*>(QStringLiteral("StatusLine"))
                    ->text()
                    .startsWith("2, 1  index 200    RGB 200, 144, 88"))
        << Status();
    EXPECT_NE(Status().find("3 x 2"), std::string::npos) << Status();
    TPaletteGrid* grid = form->PaletteWindow().Grid;
    ASSERT_TRUE(grid->HasPalette());
    EXPECT_EQ(grid->Colour(5), QColor(5, 10, 15));
    EXPECT_EQ(grid->Marked(), 200);
    emit form->Picture().MouseMove(Qt::NoButton, Qt::NoModifier, 1, 0);
    EXPECT_TRUE(form->findChild<QLabel*>(QStringLiteral("StatusLine"))->text().startsWith("1, 0  index 1")) << Status();
    EXPECT_EQ(grid->Marked(), 1);

    // A PCX of three planes is a picture of its own colours, without indices.
    ASSERT_EQ(form->OpenPath(Pcx("rgb/rgb.pcx", RgbPcx())), rc::kOk);
    EXPECT_EQ(Shown(0, 0), QColor(10, 20, 30));
    EXPECT_EQ(Shown(1, 0), QColor(250, 240, 230));
    emit form->Picture().MouseMove(Qt::NoButton, Qt::NoModifier, 1, 0);
    EXPECT_EQ(Status().find("index"), std::string::npos) << Status();
    EXPECT_FALSE(grid->HasPalette());
}

TEST_F(PcxTest, SaveAsAndCopyTakeThePictureShown) {
    ASSERT_EQ(form->OpenPath(Pcx("p.pcx", PaddedPcx())), rc::kOk);
    const TBitmap& shown = form->Picture().Bitmap();
    for (const char* name : {"out.bmp", "out.png"}) {
        SCOPED_TRACE(name);
        ui.saveChoice = QString::fromStdString(dir / name);
        form->SaveAsBtnClick(form->Actions().Action(QStringLiteral("SaveAs")));
        EXPECT_TRUE(ui.messages.empty());
        const QImage saved(QString::fromStdString(dir / name));
        ASSERT_EQ(saved.size(), QSize(3, 2));
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x) EXPECT_EQ(QColor(saved.pixel(x, y)), Shown(x, y)) << x << "," << y;
    }
    EXPECT_EQ(LoadPngFile(dir / "out.png").Width, shown.Width());

    form->CopyBtnClick(form->Actions().Button(QStringLiteral("CopyBtn")));
    ASSERT_EQ(ui.clipboard.size(), QSize(3, 2));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(QColor(ui.clipboard.pixel(x, y)), Shown(x, y)) << x << "," << y;
}

// The status bar's right shows check's words for the PCX on screen (its
// padded lines, which the game reads skewed), and nothing for a clean PCX
// or for a BMP, which the game does not read.
TEST_F(PcxTest, StatusBarShowsWhatCheckFindsInThePcxOnScreen) {
    form->Actions().Action(QStringLiteral("ShowStatusBar"))->trigger();
    Pcx("a-padded.pcx", PaddedPcx());
    Pcx("b-clean.pcx", fx::PcxBytes({.xMax = 2, .yMax = 1, .bytesPerLine = 3}, fx::LiteralStream({0, 1, 2, 3, 4, 200}),
                                    TimesPalette()));
    mf::WriteBmp(Make("c.bmp"), 4, 4);
    ASSERT_EQ(form->OpenPath(dir / "a-padded.pcx"), rc::kOk);
    const TFindings found = CheckPath(dir / "a-padded.pcx");
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(form->findChild<QLabel*>(QStringLiteral("StatusCheck"))->text(),
              "warning: " + QString::fromStdString(found[0].text));
    EXPECT_TRUE(form->findChild<QLabel*>(QStringLiteral("StatusCheck"))
                    ->text()
                    .contains("4 bytes per line for a picture 3 pixels wide"))
        << form->findChild<QLabel*>(QStringLiteral("StatusCheck"))->text().toStdString();
    EXPECT_TRUE(form->findChild<QLabel*>(QStringLiteral("StatusCheck"))->isVisibleTo(form.get()));
    form->Actions().Button(QStringLiteral("NextBtn"))->click();
    EXPECT_EQ(Caption(), "Velmora - b-clean.pcx (3,2)");
    EXPECT_EQ(form->findChild<QLabel*>(QStringLiteral("StatusCheck"))->text(), "");
    EXPECT_FALSE(form->findChild<QLabel*>(QStringLiteral("StatusCheck"))->isVisibleTo(form.get()));
    ASSERT_EQ(form->OpenPath(Pcx("d/bad.pcx", PaddedPcx())), rc::kOk);
    EXPECT_TRUE(form->findChild<QLabel*>(QStringLiteral("StatusCheck"))->isVisibleTo(form.get()));
    ASSERT_EQ(form->OpenPath(dir / "c.bmp"), rc::kOk);
    EXPECT_EQ(form->findChild<QLabel*>(QStringLiteral("StatusCheck"))->text(), "");
    EXPECT_FALSE(form->findChild<QLabel*>(QStringLiteral("StatusCheck"))->isVisibleTo(form.get()));
}

// A damaged PCX: the message names the file and the reason, the status bar
// says the result in words with its number, and the picture before stays.
struct DamagedCase {
    const char* name;
    Bytes bytes;
    rc result;
    const char* words;  // in the message
};
class PcxDamagedTest : public PcxTest, public ::testing::WithParamInterface<DamagedCase> {};

TEST_P(PcxDamagedTest, IsRefusedWithItsReasonUnderItsName) {
    const DamagedCase& c = GetParam();
    ASSERT_EQ(form->OpenPath(Pcx("ok.pcx", PaddedPcx())), rc::kOk);
    form->Actions().Action(QStringLiteral("ShowStatusBar"))->trigger();
    Pcx("d/broken.pcx", c.bytes);
    form->DropFiles({QString::fromStdString(dir / "d/broken.pcx")});
    EXPECT_TRUE(ui.messages.empty()) << "no dialog box";
    const std::string text = form->View().BrokenText().toStdString();
    EXPECT_EQ(text.substr(0, text.find('\n')), "broken.pcx") << text;
    EXPECT_NE(text.find(c.words), std::string::npos) << text;
    EXPECT_EQ(Status(), ResultMessage(c.result) + " (" + std::to_string(ExitStatus(c.result)) + ")");
    EXPECT_EQ(Caption(), "Velmora - broken.pcx");
    EXPECT_FALSE(form->Picture().HasPicture()) << "ok.pcx's picture is not shown as broken.pcx's";
}

Bytes CutPcx() {
    Bytes b = PaddedPcx();
    b.resize(b.size() - 100);
    return b;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PcxDamagedTest,
    ::testing::Values(
        DamagedCase{"NoPcx", Bytes{'B', 'M', 1, 2, 3}, rc::kNotPcx, "shorter than a PCX header"},
        DamagedCase{"NotAPcxHeader", Bytes(200, 'x'), rc::kNotPcx, "not a PCX file"},
        DamagedCase{"HugeClaimInASmallFile",
                    fx::PcxBytes({.xMax = 65534, .yMax = 65534, .bytesPerLine = 65535}, {0xFF, 1}, TimesPalette()),
                    rc::kBadPcx, "more pixels"},
        DamagedCase{"XMaxBelowXMin", fx::PcxBytes({.xMin = 5, .xMax = 4, .bytesPerLine = 2}, {1, 1}, TimesPalette()),
                    rc::kBadPcx, "x-max lies below x-min"},
        DamagedCase{"CutShort", CutPcx(), rc::kBadPcx, "palette is missing"},
        DamagedCase{"TwoBitCga", fx::PcxBytes({.bits = 2, .xMax = 3, .bytesPerLine = 2}, {0, 0}), rc::kPcxDepth,
                    "CGA"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

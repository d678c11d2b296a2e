// Opening a path, showing an item and a page, the caption, the counter and
// the two messages.
#include <QImage>
#include <QImageReader>
#include <QWindow>
#include <filesystem>

#include "formats/Slf.h"
#include "platform/Paths.h"
#include "tests/gui/mainform_fixture.h"

namespace {

using mf::MainFormTest;
using mf::Names;

// The index starts at 0 even though the list is empty. It is -1 after an unmatched name, or once
// the open dialog has been shown, as tests below check.
TEST_F(MainFormTest, StartsEmpty) {
    EXPECT_EQ(form->Browser().Mode(), 0);
    EXPECT_EQ(form->Browser().Items().Count(), 0);
    EXPECT_EQ(form->Browser().Item(), 0);
    EXPECT_EQ(form->Browser().Page(), 0);
    EXPECT_FALSE(form->View().Panning());
    EXPECT_EQ(Caption(), "Velmora");
    EXPECT_EQ(form->Browser().Image().Pages().Count(), 0);
    EXPECT_EQ(form->Browser().Library().Entries.Count(), 0);
    EXPECT_EQ(ScreenCursor(), 1);
    EXPECT_TRUE(form->acceptDrops());
    // Steps before anything is open do nothing.
    form->Actions().Button(QStringLiteral("NextBtn"))->click();
    form->Actions().Button(QStringLiteral("NextPageBtn"))->click();
    EXPECT_EQ(form->Browser().Item(), 0);
    EXPECT_TRUE(ui.messages.empty());
}

// The path is spelled Tiles.STI while the file on disk is tiles.sti. The match ignores case, and
// the caption, save name and application title take the spelling from the listing.
TEST_F(MainFormTest, TilesStiInAFolderOfThree) {
    Sti("a.sti", {{4, 4}});
    Sti("b.sti", {{5, 5}});
    Sti("tiles.sti", {{17, 9}, {30, 12}, {8, 40}});

    EXPECT_EQ(form->OpenPath(dir / "Tiles.STI"), rc::kOk);

    EXPECT_EQ(Names(form->Browser().Items()), (std::vector<std::string>{"a.sti", "b.sti", "tiles.sti"}));
    EXPECT_EQ(form->Browser().Item(), 2);
    EXPECT_EQ(form->Browser().Mode(), 1);
    EXPECT_EQ(form->Browser().Page(), 0);
    EXPECT_EQ(Caption(), "Velmora - tiles.sti (17,9)");
    // The total comes before the position in both pairs: 3 files, file 3 (index 2 + 1), then 3
    // pages, page 1 (page 0 + 1).
    EXPECT_EQ(Counter(), "3/3/3/1");
    EXPECT_EQ(SaveName(), "tiles");
    EXPECT_EQ(ApplicationTitle(), "tiles.sti");
    // The dialog folder keeps its trailing slash, while the current directory is compared without
    // one.
    EXPECT_EQ(form->OpenDialogFolder().toStdString(), dir.path() + "/");
    EXPECT_EQ(GetCurrentDir(), dir.path()) << "listing a folder makes it the current one";
    EXPECT_EQ(form->Picture().Bitmap().Width(), 17);
    EXPECT_EQ(form->Picture().Bitmap().Height(), 9);
    EXPECT_EQ(form->Picture().size(), QSize(17, 9)) << "the picture takes the bitmap's size";
    EXPECT_TRUE(ui.messages.empty());
}

// Both files share a folder, so the second opening has to change the mode from 1 (STI) to 0 (BMP)
// by the extension alone, whatever its case.
TEST_F(MainFormTest, ExtensionsInAnyLetterCase) {
    Sti("Pic.Sti", {{3, 3}});
    mf::WriteBmp(Make("Photo.BMP"), 6, 2);
    EXPECT_EQ(form->OpenPath(dir / "pic.STI"), rc::kOk);
    EXPECT_EQ(form->Browser().Mode(), 1);
    EXPECT_EQ(Caption(), "Velmora - Pic.Sti (3,3)");
    EXPECT_EQ(form->OpenPath(dir / "Photo.BMP"), rc::kOk);
    EXPECT_EQ(form->Browser().Mode(), 0);
    EXPECT_EQ(Caption(), "Velmora - Photo.BMP (6,2)");
}

// What the caption, the counter and the proposed save name read for one
// file opened alone in its folder.
struct CaptionCase {
    // Becomes the last part of the generated test name, so it must be unique in the table and hold
    // only letters, digits and underscores.
    const char* test;
    const char* file;
    // A function instead of the data itself, so the file's bytes are built when the test body runs
    // and not while the table is set up.
    fx::Bytes (*bytes)();  // null: a BMP of 9 x 3
    const char* caption;
    const char* counter;
    const char* saveName;
};

fx::Bytes OnePage() { return mf::PagesSti({{12, 5}}); }
fx::Bytes ThreePages() { return mf::PagesSti({{7, 2}, {3, 3}, {4, 4}}); }
// One 16-bit value for each pixel: 6 x 4 = 24.
fx::Bytes TrueColor() { return fx::TrueColorSti(6, 4, std::vector<std::uint16_t>(24, 0xF800)); }

// GoogleTest finds this overload through the argument's type. Without it a failing case would be
// printed as the raw bytes of the struct.
void PrintTo(const CaptionCase& c, std::ostream* os) { *os << c.file; }

class CaptionTest : public MainFormTest, public ::testing::WithParamInterface<CaptionCase> {};

TEST_P(CaptionTest, CaptionCounterAndSaveName) {
    const CaptionCase& c = GetParam();
    const std::string path = Make(c.file);
    if (c.bytes)
        fx::WriteFile(path, c.bytes());
    else
        mf::WriteBmp(path, 9, 3);
    // An ASSERT, because after a failed opening the checks below would read texts that do not
    // belong to this file.
    ASSERT_EQ(form->OpenPath(path), rc::kOk);
    EXPECT_EQ(Caption(), c.caption);
    EXPECT_EQ(Counter(), c.counter);
    EXPECT_EQ(SaveName(), c.saveName);
    EXPECT_TRUE(ui.messages.empty());
}

// The page part appears only when there is more than one page: three pages give 1/1/3/1, a single
// page or a BMP just 1/1. The save name loses only its last extension, so x.sti.sti proposes
// x.sti.
INSTANTIATE_TEST_SUITE_P(
    Files, CaptionTest,
    ::testing::Values(CaptionCase{"OnePageHasNoPagePart", "one.sti", OnePage, "Velmora - one.sti (12,5)", "1/1", "one"},
                      CaptionCase{"ThreePages", "x.sti.sti", ThreePages, "Velmora - x.sti.sti (7,2)", "1/1/3/1",
                                  "x.sti"},
                      CaptionCase{"TrueColorGivesPictureSizeNoPagePart", "true.sti", TrueColor,
                                  "Velmora - true.sti (6,4)", "1/1", "true"},
                      CaptionCase{"BmpHasNoPagePart", "a.bmp", nullptr, "Velmora - a.bmp (9,3)", "1/1", "a"}),
    [](const auto& info) { return std::string(info.param.test); });

// Calls UpdateCaption directly with nothing opened, so the numbers in the counter come from the
// browser's initial state and not from the name passed in.
TEST_F(MainFormTest, UpdateCaptionRules) {
    // Negative sizes are printed as they are; a single -1 does not make the size disappear from
    // the caption.
    form->UpdateCaption("n.sti", -3, -1);
    EXPECT_EQ(Caption(), "Velmora - n.sti (-3,-1)");
    // No files in the list, and index 0 + 1 as the position.
    EXPECT_EQ(Counter(), "0/1");
    EXPECT_EQ(SaveName(), "n");
    EXPECT_EQ(ApplicationTitle(), "n.sti");

    form->UpdateCaption("abc", 1, 1);  // shorter than four characters: no proposed name
    EXPECT_EQ(SaveName(), "");

    form->UpdateCaption("", -1, -1);  // the bare caption; the proposed name stays
    EXPECT_EQ(Caption(), "Velmora");
    EXPECT_EQ(Counter(), "");
    EXPECT_EQ(ApplicationTitle(), "Velmora");
    EXPECT_EQ(SaveName(), "");
    // The proposed name was already empty above, so that check could not tell "kept" from
    // "cleared". Setting a real name first makes the difference visible.
    form->UpdateCaption("kept.sti", 1, 1);
    form->UpdateCaption("", -1, -1);
    EXPECT_EQ(SaveName(), "kept");
}

// Qt treats [*] in a window title as the place for its modified mark and removes it from what is
// displayed. The title is therefore read from the native window, where a name not escaped for Qt
// would show up damaged.
TEST_F(MainFormTest, CaptionShowsANameWithQtsModifiedMark) {
    form->show();
    QApplication::processEvents();
    form->UpdateCaption("a[*]b.sti", 1, 2);
    // The window handle exists only once the native window has been created, which is why the form
    // is shown first. The next line dereferences it.
    ASSERT_NE(form->windowHandle(), nullptr);
    EXPECT_EQ(form->windowHandle()->title().toStdString(), "Velmora - a[*]b.sti (1,2)");
    EXPECT_EQ(ApplicationTitle(), "a[*]b.sti");
}

// The four pages of the first file must leave no trace: the counter of the BMP drops back to two
// numbers. The files lie in different folders, so the listing is replaced as well.
TEST_F(MainFormTest, BmpAfterManyPagesHasNoPagePart) {
    Sti("s/many.sti", {{2, 2}, {2, 2}, {2, 2}, {2, 2}});
    mf::WriteBmp(Make("p/pic.bmp"), 5, 4);
    mf::WriteBmp(Make("p/other.bmp"), 5, 4);
    ASSERT_EQ(form->OpenPath(dir / "s/many.sti"), rc::kOk);
    EXPECT_EQ(Counter(), "1/1/4/1");
    ASSERT_EQ(form->OpenPath(dir / "p/pic.bmp"), rc::kOk);
    EXPECT_EQ(form->Browser().Mode(), 0);
    EXPECT_EQ(Names(form->Browser().Items()), (std::vector<std::string>{"other.bmp", "pic.bmp"}));
    EXPECT_EQ(Counter(), "2/2");
    EXPECT_FALSE(form->Picture().Transparent());
}

TEST_F(MainFormTest, BmpPixelsReachTheBitmap) {
    QImage image(3, 2, QImage::Format_RGB888);
    image.fill(QColor(1, 2, 3));
    image.setPixelColor(2, 1, QColor(200, 100, 50));
    ASSERT_TRUE(image.save(QString::fromStdString(Make("c.bmp")), "BMP"));
    ASSERT_EQ(form->OpenPath(dir / "c.bmp"), rc::kOk);
    const TBitmap& bitmap = form->Picture().Bitmap();
    ASSERT_EQ(bitmap.Width(), 3);
    ASSERT_EQ(bitmap.Height(), 2);
    const std::uint8_t* row = bitmap.ScanLine(1);
    // Pixel x = 2 starts at byte 2 * 3 = 6, and the bytes of a pixel are stored as blue, green,
    // red.
    EXPECT_EQ(row[6], 50);   // blue
    EXPECT_EQ(row[7], 100);  // green
    EXPECT_EQ(row[8], 200);  // red
    // Pixel() packs the other way round, with red in the lowest byte: 1 + 512 + 196608 = 197121.
    EXPECT_EQ(bitmap.Pixel(0, 0), 1u + 2u * 256 + 3u * 65536);
    EXPECT_TRUE(form->Picture().HasPicture());
}

TEST_F(MainFormTest, BmpBitmapClaimsTheFilesDepth) {
    QImage indexed(4, 2, QImage::Format_Indexed8);
    QList<QRgb> table(256, qRgb(0, 0, 0));  // a full table keeps the file at 8 bits
    table[1] = qRgb(9, 8, 7);
    indexed.setColorTable(table);
    // For an indexed image fill() takes a table index and not a colour, so every pixel becomes
    // entry 1, which is (9, 8, 7).
    indexed.fill(1);
    ASSERT_TRUE(indexed.save(QString::fromStdString(Make("i/eight.bmp")), "BMP"));
    ASSERT_EQ(form->OpenPath(dir / "i/eight.bmp"), rc::kOk);
    EXPECT_EQ(form->Picture().Bitmap().PixelFormat(), TPixelFormat::pf8bit);
    // The bitmap reports 8 bits, yet its pixels hold full colours: the value read is the colour
    // from the table and not the index 1.
    EXPECT_EQ(form->Picture().Bitmap().Pixel(3, 1), 9u + 8u * 256 + 7u * 65536) << "widened to 24 bits";

    mf::WriteBmp(Make("t/full.bmp"), 2, 2);
    ASSERT_EQ(form->OpenPath(dir / "t/full.bmp"), rc::kOk);
    EXPECT_EQ(form->Picture().Bitmap().PixelFormat(), TPixelFormat::pf24bit);
}

TEST_F(MainFormTest, BmpAboveQtsReadingLimitOpens) {
    // Qt's reader refuses what decodes to more than its limit (256 MB unless
    // changed); the limit is lowered here so that a small picture stands for
    // a 9000 x 9000 one.
    mf::WriteBmp(Make("wide.bmp"), 1000, 600);
    // The limit is counted in megabytes and applies to the whole process. The old value is stored
    // before the constructor body lowers it, and the destructor restores it however the test ends,
    // so later tests are not affected. At 3 bytes a pixel, 1000 x 600 needs 1,800,000 bytes, which
    // is over 1 MB.
    struct TLimit {
        int before = QImageReader::allocationLimit();
        TLimit() { QImageReader::setAllocationLimit(1); }
        ~TLimit() { QImageReader::setAllocationLimit(before); }
    } limit;
    form->DropFiles({QString::fromStdString(dir / "wide.bmp")});
    EXPECT_TRUE(ui.messages.empty()) << (ui.messages.empty() ? "" : ui.messages[0].text.toStdString());
    EXPECT_EQ(Caption(), "Velmora - wide.bmp (1000,600)");
}

// An unsupported choice clears the list, mode and index but leaves the picture, caption and
// counter alone. Afterwards the window still shows one.sti although the browser no longer holds
// it.
TEST_F(MainFormTest, TextFileIsNotSupported) {
    Sti("s/one.sti", {{6, 6}, {2, 2}});
    fx::WriteText(Make("t/readme.txt"), "hello");
    ASSERT_EQ(form->OpenPath(dir / "s/one.sti"), rc::kOk);
    // Copies taken before the second opening, to compare with afterwards.
    const std::string caption = Caption();
    const std::string counter = Counter();

    ui.openChoice = QString::fromStdString(dir / "t/readme.txt");
    form->OpenClick(form->Actions().Button(QStringLiteral("OpenBtn")));

    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].kind, TMessageKind::Error);
    EXPECT_EQ(ui.messages[0].text, "The format is not supported !");
    // The title is one.sti because the earlier successful opening set it and the failed one did
    // not change it.
    EXPECT_EQ(ui.messages[0].title, "one.sti") << "titled with the application's title";
    EXPECT_EQ(form->Browser().Items().Count(), 0);
    EXPECT_EQ(form->Browser().Mode(), 0);
    EXPECT_EQ(form->Browser().Item(), -1);
    EXPECT_EQ(Caption(), caption);
    EXPECT_EQ(Counter(), counter);
    EXPECT_EQ(form->Picture().Bitmap().Width(), 6) << "the old picture stays";
}

// The file exists and has a known extension, but the listing leaves out the dot name, so the
// lookup finds nothing and the index becomes -1.
TEST_F(MainFormTest, HiddenStiIsNotListedAndNotSupported) {
    Sti(".hidden.sti", {{3, 3}});
    EXPECT_EQ(form->OpenPath(dir / ".hidden.sti"), rc::kUnsupported);
    EXPECT_EQ(form->Browser().Mode(), 0);
    EXPECT_EQ(form->Browser().Item(), -1);
}

TEST_F(MainFormTest, RefusedStiShowsTheMarkUnderItsOwnName) {
    Sti("good.sti", {{6, 3}, {1, 1}});
    fx::WriteText(Make("bad.sti"), "NOTANSTIFILE-----------------------------------------------------------------");
    ASSERT_EQ(form->OpenPath(dir / "good.sti"), rc::kOk);

    EXPECT_EQ(form->OpenPath(dir / "bad.sti"), rc::kOk) << "OpenPath succeeds whatever ShowItem found";
    // OpenPath hides the outcome of showing the item, so ShowItem is run once more to get the
    // actual code. The repeat must also raise no message.
    EXPECT_EQ(form->ShowItem(), rc::kNotSti);

    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(Caption(), "Velmora - bad.sti");
    // Two files, the first one current. The two pages of good.sti must not linger as a page part.
    EXPECT_EQ(Counter(), "2/1");
    EXPECT_EQ(form->View().BrokenText().toStdString(), "bad.sti\n" + ResultMessage(rc::kNotSti));
    EXPECT_FALSE(form->Picture().HasPicture());
    EXPECT_EQ(Names(form->Browser().Items()), (std::vector<std::string>{"bad.sti", "good.sti"}));
    EXPECT_EQ(form->Browser().Item(), 0);
    EXPECT_EQ(form->Browser().Mode(), 1);
}

// Goes through DropFiles because the failure is expected as a message box and not as a result
// code.
TEST_F(MainFormTest, MissingFolderRaisesTheErrorBox) {
    const std::string missing = dir / "no/such/folder/x.sti";
    form->DropFiles({QString::fromStdString(missing)});
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].kind, TMessageKind::Error);
    EXPECT_EQ(ui.messages[0].title, "Velmora");
    EXPECT_NE(ui.messages[0].text.toStdString().find("no/such/folder"), std::string::npos)
        << ui.messages[0].text.toStdString();
    EXPECT_EQ(form->Browser().Item(), -1);
    // The folder is remembered for the dialog even though listing it failed.
    EXPECT_EQ(form->OpenDialogFolder().toStdString(), dir / "no/such/folder/");
}

TEST_F(MainFormTest, UnreadableBmpShowsTheMarkWithItsReason) {
    Sti("s/one.sti", {{6, 3}});
    fx::WriteText(Make("b/broken.bmp"), "this is not a bitmap");
    ASSERT_EQ(form->OpenPath(dir / "s/one.sti"), rc::kOk);

    form->DropFiles({QString::fromStdString(dir / "b/broken.bmp")});

    EXPECT_TRUE(ui.messages.empty()) << "no dialog box";
    const std::string mark = form->View().BrokenText().toStdString();
    // The mark is the file name, a line break and then the reason. Only the first line is compared
    // exactly.
    EXPECT_EQ(mark.substr(0, mark.find('\n')), "broken.bmp");
    EXPECT_NE(mark.find("Bitmap image is not valid"), std::string::npos) << mark;
    EXPECT_EQ(Caption(), "Velmora - broken.bmp");
    EXPECT_EQ(Counter(), "1/1");
    EXPECT_FALSE(form->Picture().HasPicture());
    EXPECT_EQ(form->Browser().Mode(), 0);
    EXPECT_EQ(Names(form->Browser().Items()), (std::vector<std::string>{"broken.bmp"}));
    EXPECT_EQ(form->Browser().Item(), 0);
}

TEST_F(MainFormTest, ShowItemWithoutCurrentItem) {
    // Index 0 is no current item while the list is empty; the second call covers the state after
    // Unselect.
    EXPECT_EQ(form->ShowItem(), rc::kNoItem);
    form->Browser().Unselect();
    EXPECT_EQ(form->ShowItem(), rc::kNoItem);
    EXPECT_EQ(form->Browser().Page(), 0);

    // No current item in a list: nothing is loaded, nothing shown changes.
    Sti("only.sti", {{4, 3}, {2, 2}});
    ASSERT_EQ(form->OpenPath(dir / "only.sti"), rc::kOk);
    // Moves off page 0 first, since a ShowItem that wrongly reset the page could not be noticed
    // otherwise.
    form->Actions().Button(QStringLiteral("NextPageBtn"))->click();
    ASSERT_EQ(form->Browser().Page(), 1);
    const std::string caption = Caption();
    form->Browser().Unselect();
    EXPECT_EQ(form->ShowItem(), rc::kNoItem);
    EXPECT_EQ(form->Browser().Page(), 1);
    EXPECT_EQ(Caption(), caption);
}

// Names are matched ignoring case, but of two files whose names differ only
// in case (which this file system keeps apart) the one opened is shown.
struct MatchCase {
    const char* opened;
    // Position in the list of the opened file's own kind; the STI and BMP files are listed
    // separately, so both kinds start at 0.
    int index;
    const char* caption;
};

void PrintTo(const MatchCase& c, std::ostream* os) { *os << c.opened; }

class NameMatchTest : public MainFormTest, public ::testing::WithParamInterface<MatchCase> {};

TEST_P(NameMatchTest, TheFileOfThatNameIsShown) {
    const MatchCase& c = GetParam();
    Sti("A.sti", {{3, 3}});
    Sti("a.sti", {{5, 5}});
    mf::WriteBmp(Make("P.bmp"), 6, 1);
    mf::WriteBmp(Make("p.bmp"), 7, 1);
    ASSERT_EQ(form->OpenPath(dir / c.opened), rc::kOk);
    EXPECT_EQ(form->Browser().Item(), c.index);
    EXPECT_EQ(Caption(), c.caption);
}

// An exact spelling wins: a.sti gives index 1. A spelling that fits neither file, such as a.STI,
// falls to the first match ignoring case, A.sti at index 0.
INSTANTIATE_TEST_SUITE_P(
    Table, NameMatchTest,
    ::testing::Values(MatchCase{"A.sti", 0, "Velmora - A.sti (3,3)"}, MatchCase{"a.sti", 1, "Velmora - a.sti (5,5)"},
                      MatchCase{"a.STI", 0, "Velmora - A.sti (3,3)"}, MatchCase{"P.bmp", 0, "Velmora - P.bmp (6,1)"},
                      MatchCase{"p.bmp", 1, "Velmora - p.bmp (7,1)"}, MatchCase{"p.BMP", 0, "Velmora - P.bmp (6,1)"}));

// With all pages on one sheet the bitmap is kSheetWidth wide, but the caption still gives the size
// of the first page, 10 x 6.
TEST_F(MainFormTest, SheetCaptionGivesPageSize) {
    Settings().AllPagesinOne = true;
    Sti("sheet.sti", {{10, 6}, {20, 8}});
    ASSERT_EQ(form->OpenPath(dir / "sheet.sti"), rc::kOk);
    EXPECT_EQ(Caption(), "Velmora - sheet.sti (10,6)");
    EXPECT_EQ(form->Picture().Bitmap().Width(), kSheetWidth);
}

// Three codes are reported but two messages are expected: kNoItem stays silent.
TEST_F(MainFormTest, ReportResultShowsTheTwoMessages) {
    SetApplicationTitle("title here");
    form->ReportResult(rc::kUnsupported);
    form->ReportResult(rc::kNoFilesToShow);
    form->ReportResult(rc::kNoItem);
    ASSERT_EQ(ui.messages.size(), 2u);
    EXPECT_EQ(ui.messages[0].kind, TMessageKind::Error);
    EXPECT_EQ(ui.messages[0].text, "The format is not supported !");
    EXPECT_EQ(ui.messages[0].title, "title here");
    EXPECT_EQ(ui.messages[1].kind, TMessageKind::Warning);
    EXPECT_EQ(ui.messages[1].text, "There are no files for show !");
}

TEST_F(MainFormTest, OpenClickAsksWithTheFilterAndMovesTheCurrentFolder) {
    Sti("s/one.sti", {{2, 2}});
    Sti("s/two.sti", {{3, 3}});
    mf::WriteBmp(Make("p/pic.bmp"), 4, 4);
    ASSERT_EQ(form->OpenPath(dir / "s/two.sti"), rc::kOk);
    // Neither -1 nor a possible index here, so the check below also fails if the dialog callback
    // never runs.
    int indexWhileOpen = 99;
    ui.whileOpenDialog = [&] { indexWhileOpen = form->Browser().Item(); };
    ui.openChoice = QString::fromStdString(dir / "p/pic.bmp");

    form->OpenClick(form->Actions().Action(QStringLiteral("Open")));

    // The index is cleared before the dialog appears, not after a choice is made.
    EXPECT_EQ(indexWhileOpen, -1);
    EXPECT_EQ(ui.openFilter, "*.bmp; *.sti; *.slf; *.png; *.pcx|*.bmp; *.sti; *.slf; *.png; *.pcx|*.*|*.*");
    EXPECT_EQ(ui.openInitialDir.toStdString(), dir / "s/");
    EXPECT_EQ(GetCurrentDir(), dir / "p");
    EXPECT_EQ(form->Browser().Mode(), 0);
    EXPECT_EQ(Caption(), "Velmora - pic.bmp (4,4)");
}

// No openChoice is set, which stands for cancelling. The index was already cleared when the dialog
// opened and is not put back, while list, mode and caption stay.
TEST_F(MainFormTest, CancelledOpenKeepsEverythingButTheIndex) {
    Sti("one.sti", {{2, 2}});
    Sti("two.sti", {{3, 3}});
    ASSERT_EQ(form->OpenPath(dir / "two.sti"), rc::kOk);
    form->OpenClick(form->Actions().Button(QStringLiteral("OpenBtn")));
    EXPECT_EQ(ui.openCalls, 1);
    EXPECT_EQ(form->Browser().Item(), -1);
    EXPECT_EQ(form->Browser().Mode(), 1);
    EXPECT_EQ(form->Browser().Items().Count(), 2);
    EXPECT_EQ(Caption(), "Velmora - two.sti (3,3)");
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(MainFormTest, RelativePathUsesTheListingsFolder) {
    Sti("rel.sti", {{5, 1}});
    ASSERT_EQ(form->OpenPath(dir / "rel.sti"), rc::kOk);  // the listing is in dir now
    // Works only because the opening above made dir the current directory. The bare name has no
    // folder part, which leaves the dialog folder empty.
    ASSERT_EQ(form->OpenPath("rel.sti"), rc::kOk);
    EXPECT_EQ(form->Browser().Item(), 0);
    EXPECT_EQ(Caption(), "Velmora - rel.sti (5,1)");
    EXPECT_EQ(form->OpenDialogFolder(), "");
}

// Only the depth the bitmap reports is checked here: 24 bits after opening, 8 after the handler
// has run.
TEST_F(MainFormTest, SpeedButtonMarksTheBitmapAs8Bit) {
    Sti("one.sti", {{2, 2}});
    ASSERT_EQ(form->OpenPath(dir / "one.sti"), rc::kOk);
    EXPECT_EQ(form->Picture().Bitmap().PixelFormat(), TPixelFormat::pf24bit);
    form->SpeedButton1Click(form->findChild<QToolButton*>(QStringLiteral("SpeedButton1")));
    EXPECT_EQ(form->Picture().Bitmap().PixelFormat(), TPixelFormat::pf8bit);
}

}  // namespace

namespace {

// Files made by other people's tools, when the folder is there.
TEST_F(MainFormTest, RealFilesOpen) {
    const std::string real = fx::RealDataDir();
    // GTEST_SKIP returns from the test body, so nothing below runs with an empty folder name.
    if (real.empty()) GTEST_SKIP() << "no real data";
    ASSERT_EQ(form->OpenPath(real + "/save-load-addons.sti"), rc::kOk);
    EXPECT_EQ(Caption().rfind("Velmora - save-load-addons.sti (", 0), 0u) << Caption();
    // Only the last four characters are compared, because the number of files in that folder is
    // not fixed: 5 pages, page 1.
    EXPECT_EQ(Counter().substr(Counter().size() - 4), "/5/1") << Counter();
    // Stepping back from the first page wraps round to the last, so 5/1 becomes 5/5.
    form->Actions().Button(QStringLiteral("PrevPageBtn"))->click();
    EXPECT_EQ(Counter().substr(Counter().size() - 4), "/5/5") << Counter();

    Settings().AllPagesinOne = true;
    ASSERT_EQ(form->OpenPath(real + "/FONT10ARIAL.sti"), rc::kOk);
    EXPECT_NE(Counter().find("/7108/1"), std::string::npos) << Counter();
    EXPECT_EQ(form->Picture().Bitmap().Width(), kSheetWidth);
    EXPECT_EQ(form->Picture().Shown().size(), form->Picture().size());

    // OpenPath just returns the code and raises no message itself; turning codes into message
    // boxes is the work of ReportResult.
    EXPECT_EQ(form->OpenPath(real + "/custom.slf"), rc::kNoFilesToShow);
    EXPECT_TRUE(ui.messages.empty());
}

}  // namespace

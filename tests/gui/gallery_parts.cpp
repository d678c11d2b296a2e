// The gallery's parts on their own: the name filter, the fitting rules, the
// cell's picture and the desktop's thumbnail cache, the store's budget and
// the worker pool's queue.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <QApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImageReader>
#include <array>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

#include "app/GalleryThumbnail.h"
#include "app/GalleryView.h"
#include "app/ThumbnailCache.h"
#include "app/ThumbnailPool.h"
#include "app/ThumbnailStore.h"
#include "formats/Results.h"
#include "support/Fixtures.h"
#include "support/PcxFile.h"

namespace {

// --- the filter

struct MatchCase {
    // Becomes the end of the test's name, so it must be unique within the list and made of
    // letters, digits or underscores.
    const char* name;
    const char* text;
    const char* item;
    bool matches;
};
class GalleryNameFilter : public ::testing::TestWithParam<MatchCase> {};
TEST_P(GalleryNameFilter, KeepsTheNamesThatContainTheText) {
    // The item goes first and the text second, the reverse of their order in the struct.
    EXPECT_EQ(GalleryNameMatches(QString::fromUtf8(GetParam().item), QString::fromUtf8(GetParam().text)),
              GetParam().matches);
}
INSTANTIATE_TEST_SUITE_P(Cases, GalleryNameFilter,
                         ::testing::Values(MatchCase{"EmptyTextKeepsAll", "", "tile01.sti", true},
                                           MatchCase{"Beginning", "tile", "tile01.sti", true},
                                           MatchCase{"Middle", "le0", "tile01.sti", true},
                                           MatchCase{"End", ".sti", "tile01.sti", true},
                                           MatchCase{"LetterCaseIgnored", "TiLe01.STI", "tile01.sti", true},
                                           MatchCase{"LetterCaseOfTheNameIgnored", "grass", "GRASS.STI", true},
                                           MatchCase{"Absent", "wall", "tile01.sti", false},
                                           MatchCase{"StarSpansARun", "t*1", "tile01.sti", true},
                                           MatchCase{"StarSpansNothing", "tile*01", "tile01.sti", true},
                                           MatchCase{"StarKeepsTheOrder", "1*t", "tile01.sti", true},
                                           MatchCase{"StarOrderMissing", "s*e", "tile01.sti", false},
                                           MatchCase{"QuestionIsOneCharacter", "t?le", "tile01.sti", true},
                                           MatchCase{"QuestionIsNotNone", "ti?le", "tile01.sti", false},
                                           MatchCase{"QuestionNeedsACharacter", "?", "", false},
                                           MatchCase{"LongerThanTheName", "tile01.stix", "tile01.sti", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- fitting into a cell

struct FitCase {
    const char* name;
    // The picture's own size, and the side of the square cell it has to fit.
    int width, height, cell;
    int fittedWidth, fittedHeight;
};
class GalleryFit : public ::testing::TestWithParam<FitCase> {};
TEST_P(GalleryFit, WholeFactorUpOrReducedToFit) {
    const FitCase& c = GetParam();
    // Enlarging takes the largest whole factor that fits both ways: 8 x 10 in 128 allows 16 across
    // but 12 down, so 12 gives 96 x 120. For 65 x 20 the factor is 1 and the size stays.
    EXPECT_EQ(FittedSize(QSize(c.width, c.height), c.cell), QSize(c.fittedWidth, c.fittedHeight));
}
// Reducing brings the longer side to the cell and rounds the other: 30 x 600 in 256 gives 12.8, so
// 13. A side never falls to 0: 1000 x 2 in 64 would be 0.128 high and is held at 1.
INSTANTIATE_TEST_SUITE_P(Cases, GalleryFit,
                         ::testing::Values(FitCase{"SmallByWholeFactor", 8, 10, 128, 96, 120},
                                           FitCase{"OnePixelFillsTheCell", 1, 1, 64, 64, 64},
                                           FitCase{"ExactFitStays", 128, 40, 128, 128, 40},
                                           FitCase{"JustAboveHalfStaysAtOne", 65, 20, 128, 65, 20},
                                           FitCase{"LargeReduced", 200, 100, 128, 128, 64},
                                           FitCase{"ThinKeepsOnePixel", 1000, 2, 64, 64, 1},
                                           FitCase{"TallReduced", 30, 600, 256, 13, 256}),
                         [](const auto& info) { return std::string(info.param.name); });

class GalleryThumbnailTest : public ::testing::Test {
protected:
    fx::TempDir dir;
    std::string Write(const std::string& name, const fx::Bytes& bytes) {
        const std::string path = dir / name;
        fx::WriteFile(path, bytes);
        return path;
    }
    // Sets the path alone. The page, offset, kind and library keep their defaults, which stand for
    // a whole image file, and a test changes those it needs.
    static TGallerySource File(const std::string& path) {
        TGallerySource s;
        s.path = path;
        return s;
    }
};

// A 2 x 2 page: entry 0 (see-through) top left, entries 5, 6, 7 elsewhere.
fx::Bytes Quad() {
    fx::Sti sti;
    // The first row is 0x81, a run of one see-through pixel, then 1 5, a run of one literal, then
    // 0 for the end of the row. The second row is 2 6 7 0, two literals and the end.
    sti.pages.push_back({2, 2, 0, 0, {0x81, 1, 5, 0, 2, 6, 7, 0}});
    return sti.Build();
}

TEST_F(GalleryThumbnailTest, SmallPageEnlargedInBlocksWithSeeThroughKept) {
    const TGalleryThumb t = MakeGalleryThumbnail(File(Write("quad.sti", Quad())), 64, nullptr);
    ASSERT_EQ(t.result, rc::kOk) << t.error.toStdString();
    EXPECT_EQ(t.width, 2);
    EXPECT_EQ(t.height, 2);
    EXPECT_EQ(t.pages, 1);
    ASSERT_EQ(t.image.size(), QSize(64, 64));
    // The fixture's colours hold red in the lowest byte and blue in the third, while QRgb has them
    // the other way round.
    const auto colour = [](int i) {
        const std::uint32_t c = fx::DefaultPaletteColour(i);
        return qRgb(c & 0xFF, (c >> 8) & 0xFF, c >> 16);
    };
    // At 64 / 2 = 32 each source pixel covers a 32 x 32 block. Opposite corners of a block are
    // tested, so smoothing or a shift by one pixel at the edges would show.
    for (const QPoint p : {QPoint(0, 0), QPoint(31, 31)}) EXPECT_EQ(qAlpha(t.image.pixel(p)), 0);
    for (const QPoint p : {QPoint(32, 0), QPoint(63, 31)}) EXPECT_EQ(t.image.pixel(p), colour(5));
    for (const QPoint p : {QPoint(0, 32), QPoint(31, 63)}) EXPECT_EQ(t.image.pixel(p), colour(6));
    EXPECT_EQ(t.image.pixel(63, 63), colour(7));
}

TEST_F(GalleryThumbnailTest, LargePageReducedSmoothly) {
    // Columns of entries 10 and 200 in turn: reduced to half, each pixel
    // holds both.
    fx::Sti sti;
    fx::Page page{100, 50, 0, 0, {}};
    for (int y = 0; y < 50; ++y) {
        // Each row is a count of 100, its 100 literal indices and the closing 0.
        page.data.push_back(100);
        for (int x = 0; x < 100; ++x) page.data.push_back(x % 2 ? 200 : 10);
        page.data.push_back(0);
    }
    sti.pages.push_back(page);
    const TGalleryThumb t = MakeGalleryThumbnail(File(Write("wide.sti", sti.Build())), 64, nullptr);
    ASSERT_EQ(t.result, rc::kOk);
    // The width decides: 100 goes to 64, and 50 x 64 / 100 gives 32.
    ASSERT_EQ(t.image.size(), QSize(64, 32));
    const QRgb mid = t.image.pixel(30, 16);
    const std::uint32_t a = fx::DefaultPaletteColour(10), b = fx::DefaultPaletteColour(200);
    // Picking the nearest column would give exactly one of the two reds. A value at least 20
    // inside both ends can only come from mixing neighbours.
    EXPECT_GT(qRed(mid), int(std::min(a & 0xFF, b & 0xFF)) + 20);
    EXPECT_LT(qRed(mid), int(std::max(a & 0xFF, b & 0xFF)) - 20);
}

TEST_F(GalleryThumbnailTest, OnePageOfAnImageReadsUpToIt) {
    fx::Sti sti;
    sti.pages = {fx::SolidPage(3, 2, 1), fx::SolidPage(5, 4, 2), fx::SolidPage(7, 6, 3)};
    TGallerySource source = File(Write("three.sti", sti.Build()));
    // Pages count from 0, so 1 is the second, the one of 5 x 4.
    source.page = 1;
    const TGalleryThumb t = MakeGalleryThumbnail(source, 64, nullptr);
    ASSERT_EQ(t.result, rc::kOk);
    EXPECT_EQ(QSize(t.width, t.height), QSize(5, 4));
    // The count is that of the whole image, although a single page was asked for.
    EXPECT_EQ(t.pages, 3);
    // The three pages are 0 to 2, so 3 is the first index out of range.
    source.page = 3;
    EXPECT_EQ(MakeGalleryThumbnail(source, 64, nullptr).result, rc::kBadPageIndex);

    // Pages 1 to 3 in one opening: as each alone, the one past the end too.
    source.page = 1;
    // The run starts at source.page and goes on for the given count. A page that fails keeps its
    // place in the result, so run[k] is always page 1 + k here.
    const std::vector<TGalleryThumb> run = MakeGalleryPageThumbnails(source, 3, 64);
    ASSERT_EQ(run.size(), 3u);
    for (int k = 0; k < 3; ++k) {
        // The step is added to the message of a failed check inside the loop.
        SCOPED_TRACE(k);
        TGallerySource alone = source;
        alone.page = 1 + k;
        const TGalleryThumb single = MakeGalleryThumbnail(alone, 64, nullptr);
        EXPECT_EQ(run[k].result, single.result);
        EXPECT_EQ(QSize(run[k].width, run[k].height), QSize(single.width, single.height));
        EXPECT_EQ(run[k].image, single.image);
    }
    EXPECT_EQ(run[2].result, rc::kBadPageIndex);
}

TEST_F(GalleryThumbnailTest, InsideALibrary) {
    const std::string lib = Write("lib.slf", fx::Slf("", {{"x.txt", fx::Bytes(9, 1)}, {"a.sti", Quad()}}));
    TGallerySource source = File(lib);
    // The entries' data follow one another from offset 532, so a.sti begins after the 9 bytes of
    // x.txt, at 541.
    source.offset = 532 + 9;
    source.inLibrary = true;
    const TGalleryThumb t = MakeGalleryThumbnail(source, 128, nullptr);
    ASSERT_EQ(t.result, rc::kOk) << t.error.toStdString();
    EXPECT_EQ(t.image.size(), QSize(128, 128));
}

// The cells of a library's entries read the window's one opening of it: the
// same pictures and results as opening the library for each cell, also for
// an entry that is no image and one whose page claims more than its data;
// and the opening is what they read, even once the library's name is gone.
TEST_F(GalleryThumbnailTest, LibraryEntriesThroughOneOpeningAsThroughTheirOwn) {
    fx::Sti claims;
    // The page claims 900 million pixels and brings 3 bytes of data.
    claims.pages.push_back({30000, 30000, 0, 0, {0x81, 0, 0}});
    const std::string lib =
        Write("lib.slf", fx::Slf("", {{"x.txt", fx::Bytes(9, 1)}, {"a.sti", Quad()}, {"b.sti", claims.Build()}}));
    // A shared pointer: every source below takes a share of this one opening.
    const std::shared_ptr<const TSharedFile> opened = TSharedFile::Open(lib);
    ASSERT_NE(opened, nullptr);
    // Where the three entries begin, each one past the end of the data before it.
    const std::int32_t offsets[] = {532, 532 + 9, std::int32_t(532 + 9 + Quad().size())};
    std::vector<TGalleryThumb> own;
    for (const std::int32_t offset : offsets) {
        TGallerySource source = File(lib);
        source.offset = offset;
        source.inLibrary = true;
        // Made before source.library is set, so this cell opens the library by its path. The same
        // source with the opening added then gives the picture to compare.
        own.push_back(MakeGalleryThumbnail(source, 128, nullptr));
        source.library = opened;
        const TGalleryThumb shared = MakeGalleryThumbnail(source, 128, nullptr);
        EXPECT_EQ(shared.result, own.back().result) << "entry at " << offset;
        EXPECT_EQ(shared.error, own.back().error) << "entry at " << offset;
        EXPECT_EQ(QSize(shared.width, shared.height), QSize(own.back().width, own.back().height));
        // For the two entries that fail, both images are expected to be null, and null images
        // compare equal.
        EXPECT_EQ(shared.image, own.back().image) << "entry at " << offset;
    }
    EXPECT_EQ(own[0].result, rc::kNotSti);
    EXPECT_EQ(own[1].result, rc::kOk);
    EXPECT_EQ(own[2].result, rc::kNotSti);
    // Takes the name away while the opening is still held. POSIX keeps the data for whoever has
    // the file open, so the thumbnail below can only succeed through the opening and not through
    // the path.
    ASSERT_EQ(std::remove(lib.c_str()), 0);
    TGallerySource source = File(lib);
    source.offset = offsets[1];
    source.inLibrary = true;
    source.library = opened;
    const TGalleryThumb after = MakeGalleryThumbnail(source, 128, nullptr);
    ASSERT_EQ(after.result, rc::kOk) << after.error.toStdString();
    EXPECT_EQ(after.image, own[1].image);
}

struct BrokenCase {
    const char* name;
    fx::Bytes bytes;
    rc result;
};
// Takes Write and File from the fixture and the parameter from WithParamInterface. TestWithParam
// would bring in a second Test base.
class GalleryBrokenCell : public GalleryThumbnailTest, public ::testing::WithParamInterface<BrokenCase> {};
TEST_P(GalleryBrokenCell, NoPictureAndTheResultInWords) {
    const TGalleryThumb t = MakeGalleryThumbnail(File(Write("broken.sti", GetParam().bytes)), 128, nullptr);
    EXPECT_EQ(t.result, GetParam().result);
    EXPECT_TRUE(t.image.isNull());
    // Only the beginning is compared, because the reader may add its details after the general
    // message.
    EXPECT_TRUE(t.error.startsWith(QString::fromStdString(ResultMessage(GetParam().result)))) << t.error.toStdString();
}
fx::Bytes Overclaiming() {
    // A page of 30000 x 30000 pixels whose data are 3 bytes.
    fx::Sti sti;
    sti.pages.push_back({30000, 30000, 0, 0, {0x81, 0, 0}});
    return sti.Build();
}
// An empty file and a BMP's first bytes are both no STI. An STI without pages is read as one, but
// the page to show does not exist, hence the other result.
INSTANTIATE_TEST_SUITE_P(Cases, GalleryBrokenCell,
                         ::testing::Values(BrokenCase{"NotSti", fx::Bytes{'B', 'M', 0, 0}, rc::kNotSti},
                                           BrokenCase{"Empty", fx::Bytes{}, rc::kNotSti},
                                           BrokenCase{"ClaimBeyondItsData", Overclaiming(), rc::kNotSti},
                                           BrokenCase{"NoPages", fx::Sti{}.Build(), rc::kBadPageIndex}),
                         [](const auto& info) { return std::string(info.param.name); });

// A PCX picture of a picture folder: its own colours, opaque (a PCX has no
// see-through entry), enlarged in blocks; a damaged one a broken cell with
// its reason, as the window's status bar says it.
TEST_F(GalleryThumbnailTest, PcxPictureIsOpaqueAndADamagedOneBroken) {
    const fx::Bytes palette = fx::RampPalette();  // entry i: (i, 255 - i, 7i)
    // The limits are inclusive, so xMax = 1 and yMax = 1 from a start of 0 make 2 x 2. The four
    // indices fill it row by row: 0 and 1 above, 2 and 200 below.
    TGallerySource source = File(Write("pic.pcx", fx::PcxBytes({.xMax = 1, .yMax = 1, .bytesPerLine = 2},
                                                               fx::LiteralStream({0, 1, 2, 200}), palette)));
    // The kind has to be set by hand, since File leaves it at the one for an STI.
    source.kind = TGallerySource::TKind::kPicture;
    const TGalleryThumb t = MakeGalleryThumbnail(source, 64, nullptr);
    ASSERT_EQ(t.result, rc::kOk) << t.error.toStdString();
    EXPECT_EQ(QSize(t.width, t.height), QSize(2, 2));
    EXPECT_EQ(t.pages, 1);
    ASSERT_EQ(t.image.size(), QSize(64, 64));
    // Blue wraps at 256: entry 200 has 7 x 200 = 1400, which leaves 120, so its colour is (200,
    // 55, 120).
    const auto entry = [](int i) { return qRgb(i, 255 - i, (7 * i) & 0xFF); };
    // qRgb sets full alpha, so this also checks that entry 0, see-through in an STI, is opaque
    // here.
    for (const QPoint p : {QPoint(0, 0), QPoint(31, 31)}) EXPECT_EQ(t.image.pixel(p), entry(0));
    EXPECT_EQ(t.image.pixel(32, 0), entry(1));
    EXPECT_EQ(t.image.pixel(0, 63), entry(2));
    EXPECT_EQ(t.image.pixel(63, 63), entry(200));

    // With xMin 5 and xMax 4 the width would be 4 - 5 + 1 = 0.
    TGallerySource damaged =
        File(Write("bad.PCX", fx::PcxBytes({.xMin = 5, .xMax = 4, .bytesPerLine = 2}, {1, 1}, palette)));
    damaged.kind = TGallerySource::TKind::kPicture;
    const TGalleryThumb broken = MakeGalleryThumbnail(damaged, 64, nullptr);
    EXPECT_EQ(broken.result, rc::kBadPcx);
    EXPECT_TRUE(broken.image.isNull());
    EXPECT_TRUE(broken.error.startsWith(QString::fromStdString(ResultMessage(rc::kBadPcx))))
        << broken.error.toStdString();
    // Beyond the general message, the error must carry the reader's own reason.
    EXPECT_TRUE(broken.error.contains("x-max lies below x-min")) << broken.error.toStdString();
}

TEST_F(GalleryThumbnailTest, MissingFileIsACellToo) {
    const TGalleryThumb t = MakeGalleryThumbnail(File(dir / "gone.sti"), 128, nullptr);
    EXPECT_EQ(t.result, rc::kCannotOpenSti);
    EXPECT_FALSE(t.error.isEmpty());
}

// More cells in view than the workers' queue holds (small cells on a large
// window): every one of them still gets its picture, the schedule going on
// as the queue runs short.
TEST_F(GalleryThumbnailTest, EveryCellInViewMadeBeyondTheQueuesBound) {
    // Small on purpose, so that the cells in view outnumber it many times and the view has to
    // schedule again and again.
    constexpr std::size_t kQueue = 8;
    std::vector<TGalleryItem> items;
    for (int i = 0; i < 400; ++i) {
        TGalleryItem item;
        item.name = QString::number(1000 + i);
        item.source = File(Write(std::to_string(1000 + i) + ".sti", Quad()));
        items.push_back(item);
    }
    TGalleryView view(nullptr, nullptr, 2, TThumbnailStore::kDefaultBudget, kQueue);
    // The smallest cell and a large window put as many cells in view as possible. Both are set
    // before the items arrive.
    view.SetCellSize(kMinGalleryCell);
    view.resize(1600, 1000);
    view.show();
    view.SetItems(items, 0);
    QElapsedTimer t;
    t.start();
    // No event loop runs in a test, so the events are handled here by hand. They get one round
    // before Filling is first asked, and the time limit turns an endless fill into a failure.
    do {
        QApplication::processEvents();
        ASSERT_LT(t.elapsed(), 60000) << "the gallery never stopped filling";
    } while (view.Filling());
    // Starts as an empty range: 0 to -1 counts as no cells.
    int first = 0, last = -1;
    view.Grid->InView(first, last);
    // Without more than 32 cells in view the checks below could pass on a single filling of the
    // queue.
    ASSERT_GT(std::size_t(last - first + 1), 4 * kQueue) << "the window shows more cells than the queue holds";
    for (int pos = first; pos <= last; ++pos) {
        // A position in the grid is not an item's index. Shown gives the item at each position,
        // which differs once a filter hides some.
        const int item = view.Shown()[std::size_t(pos)];
        // Being made is not enough, as a broken cell can be made as well, so the picture itself is
        // asked for next.
        ASSERT_TRUE(view.Cell(item).made) << "cell " << pos;
        EXPECT_NE(view.Thumbnail(item), nullptr) << "cell " << pos;
    }
}

// --- the desktop's cache

class ThumbnailCacheTest : public GalleryThumbnailTest {
protected:
    // Declared before the cache, which is built from it, as members are set up in the order of
    // their declaration. The folder is only named here and not created.
    std::string root = dir / "cache/thumbnails";
    TThumbnailCache cache{QString::fromStdString(root)};
    // In whole seconds, the unit Thumb::MTime is written in.
    static qint64 MTime(const std::string& path) {
        return QFileInfo(QString::fromStdString(path)).lastModified().toSecsSinceEpoch();
    }
    // Reads the file as it is now, so it has to be taken again after the file or its time changes.
    static TThumbnailCache::TStamp Stamp(const std::string& path) {
        return {MTime(path), qint64(std::filesystem::file_size(path))};
    }
    // Sets the times of access and change alike. Tests pin them so that the result does not hang
    // on the clock.
    static void SetMTime(const std::string& path, qint64 seconds) {
        const utimbuf times{seconds, seconds};
        ASSERT_EQ(::utime(path.c_str(), &times), 0);
    }
    // Works the name out apart from the cache, so that EntryPath is checked against it. The
    // slashes stay as they are and a space becomes %20. The MD5 of that URI in hex is the file's
    // name.
    std::string Entry(const std::string& path, const char* size = "normal") const {
        const QByteArray uri = "file://" + QByteArray::fromStdString(path).toPercentEncoding("/");
        return root + "/" + size + "/" + QCryptographicHash::hash(uri, QCryptographicHash::Md5).toHex().toStdString() +
               ".png";
    }
};

TEST_F(ThumbnailCacheTest, EntryNamedByTheUrisMd5WithItsKeys) {
    const std::string path = Write("a tile.sti", Quad());
    const TGalleryThumb t = MakeGalleryThumbnail(File(path), 64, &cache);
    ASSERT_EQ(t.result, rc::kOk);
    const std::string entry = Entry(path);
    ASSERT_TRUE(std::filesystem::is_regular_file(entry)) << entry;
    EXPECT_EQ(cache.EntryPath(QString::fromStdString(path), 64).toStdString(), entry);
    const QImage image(QString::fromStdString(entry), "PNG");
    EXPECT_EQ(image.text("Thumb::URI").toStdString(), "file://" + (dir / "a%20tile.sti"));
    EXPECT_EQ(image.text("Thumb::MTime").toLongLong(), MTime(path));
    EXPECT_EQ(image.text("Thumb::Size").toLongLong(), qint64(std::filesystem::file_size(path)));
    // The cell was 64, but a stored entry has the size of its folder: the 2 x 2 page is enlarged
    // by 64 to 128.
    EXPECT_EQ(image.size(), QSize(128, 128)) << "a normal entry, whatever the cell";
    struct stat st {};
    ASSERT_EQ(::stat(entry.c_str(), &st), 0);
    // The entry may be read and written by its owner alone, and its folder below entered by the
    // owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat((root + "/normal").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // The URI is of the path made plain.
    EXPECT_EQ(TThumbnailCache::Uri(QString::fromStdString(dir / "sub/../a tile.sti")).toStdString(),
              "file://" + (dir / "a%20tile.sti"));
    EXPECT_EQ(TThumbnailCache::Uri(QString::fromStdString(dir.path() + "//a tile.sti")).toStdString(),
              "file://" + (dir / "a%20tile.sti"));
    // A cell above 128 pixels takes (and makes) the large entry.
    MakeGalleryThumbnail(File(path), 200, &cache);
    EXPECT_TRUE(std::filesystem::is_regular_file(Entry(path, "large")));
}

TEST_F(ThumbnailCacheTest, FreshEntryIsUsedAndAStaleOneMadeAgain) {
    const std::string path = Write("a.sti", Quad());
    SetMTime(path, 1'000'000);
    ASSERT_EQ(MakeGalleryThumbnail(File(path), 128, &cache).result, rc::kOk);
    // The entry, as another program might have drawn it: all red.
    TThumbnailCache::TEntry marked;
    marked.image = QImage(128, 128, QImage::Format_ARGB32_Premultiplied);
    marked.image.fill(Qt::red);
    // The size of the source picture, kept apart from that of the drawn image, which is 128 x 128.
    marked.width = marked.height = 2;
    marked.pages = 1;
    ASSERT_TRUE(cache.Store(QString::fromStdString(path), Stamp(path), 128, marked));
    // A cell of 64 is served by the normal entry of 128, reduced.
    const TGalleryThumb found = MakeGalleryThumbnail(File(path), 64, &cache);
    ASSERT_EQ(found.image.size(), QSize(64, 64));
    EXPECT_EQ(found.image.pixel(0, 0), qRgb(255, 0, 0)) << "taken from the fresh entry";

    // The bytes and the size stay the same, so the time alone makes the entry stale.
    SetMTime(path, 2'000'000);  // the file changed
    const TGalleryThumb remade = MakeGalleryThumbnail(File(path), 64, &cache);
    // The page's top left pixel is see-through, while the red entry was opaque throughout.
    EXPECT_EQ(qAlpha(remade.image.pixel(0, 0)), 0) << "made from the file again";
    const QImage entry(QString::fromStdString(Entry(path)), "PNG");
    EXPECT_EQ(entry.text("Thumb::MTime").toLongLong(), 2'000'000);
    // The stale entry was written over and not just passed by.
    EXPECT_EQ(qAlpha(entry.pixel(0, 0)), 0);
}

// A file replaced within the same second (or by a copy that keeps the
// time): its size tells the entry is stale. An entry of another program
// without Thumb::Size goes by its time.
TEST_F(ThumbnailCacheTest, FileReplacedWithinTheSecondIsMadeAgain) {
    const std::string path = Write("a.sti", Quad());
    SetMTime(path, 1'000'000);
    const TGalleryThumb first = MakeGalleryThumbnail(File(path), 64, &cache);
    ASSERT_EQ(first.result, rc::kOk);
    ASSERT_EQ(first.width, 2);
    // The same name, the same second, another picture.
    fx::Sti wide;
    // Twice as high a width-to-height ratio as a square and four times the old width, so that
    // width, cell size and file size all tell the two pictures apart.
    wide.pages.push_back(fx::SolidPage(8, 2, 5));
    fx::WriteFile(path, wide.Build());
    // Puts the old time back after the write, which leaves the size as the only sign of the
    // change.
    SetMTime(path, 1'000'000);
    const TGalleryThumb second = MakeGalleryThumbnail(File(path), 64, &cache);
    ASSERT_EQ(second.result, rc::kOk);
    EXPECT_EQ(second.width, 8) << "not the old entry's picture";
    // The factor is 64 / 8 = 8, so the height becomes 2 x 8 = 16.
    EXPECT_EQ(second.image.size(), QSize(64, 16));
    const QImage entry(QString::fromStdString(Entry(path)), "PNG");
    EXPECT_EQ(entry.text("Thumb::Size").toLongLong(), qint64(std::filesystem::file_size(path)));

    // Another program's entry of the same time, without a size: taken.
    QImage red(128, 128, QImage::Format_ARGB32);
    red.fill(Qt::red);
    red.setText("Thumb::URI", TThumbnailCache::Uri(QString::fromStdString(path)));
    red.setText("Thumb::MTime", QString::number(1'000'000));
    // Written over the fresh entry, which did have a size, so the next Find meets one without.
    ASSERT_TRUE(red.save(QString::fromStdString(Entry(path)), "PNG"));
    TThumbnailCache::TEntry found;
    EXPECT_TRUE(cache.Find(QString::fromStdString(path), Stamp(path), 128, found));
    // With a size that is not the file's: stale.
    red.setText("Thumb::Size", QString::number(std::filesystem::file_size(path) + 1));
    ASSERT_TRUE(red.save(QString::fromStdString(Entry(path)), "PNG"));
    EXPECT_FALSE(cache.Find(QString::fromStdString(path), Stamp(path), 128, found));
}

TEST_F(ThumbnailCacheTest, EntryOfAnotherFileOrWithoutKeysIsNotTaken) {
    const std::string a = Write("a.sti", Quad());
    const std::string b = Write("b.sti", Quad());
    QImage red(128, 128, QImage::Format_ARGB32);
    red.fill(Qt::red);
    // The images are saved without the cache, and QImage::save does not create folders.
    std::filesystem::create_directories(root + "/normal");
    // b's entry in a's place, and an entry without keys in b's.
    red.setText("Thumb::URI", TThumbnailCache::Uri(QString::fromStdString(b)));
    // The time is that of a, so only the URI gives away that the entry belongs to another file.
    red.setText("Thumb::MTime", QString::number(MTime(a)));
    ASSERT_TRUE(red.save(QString::fromStdString(Entry(a)), "PNG"));
    QImage bare(128, 128, QImage::Format_ARGB32);
    bare.fill(Qt::red);
    ASSERT_TRUE(bare.save(QString::fromStdString(Entry(b)), "PNG"));
    for (const std::string& path : {a, b}) {
        TThumbnailCache::TEntry entry;
        // Find is asked before the thumbnail is made, because making it stores a good entry in the
        // place of the wrong one.
        EXPECT_FALSE(cache.Find(QString::fromStdString(path), Stamp(path), 128, entry)) << path;
        EXPECT_EQ(qAlpha(MakeGalleryThumbnail(File(path), 128, &cache).image.pixel(0, 0)), 0) << path;
    }
}

TEST_F(ThumbnailCacheTest, NothingWrittenForTheCachesOwnFiles) {
    std::filesystem::create_directories(root + "/normal");
    // An image that lies in the cache's own folder. Caching it would add an entry for a file of
    // the cache.
    const std::string inside = root + "/normal/own.sti";
    fx::WriteFile(inside, Quad());
    EXPECT_EQ(MakeGalleryThumbnail(File(inside), 128, &cache).result, rc::kOk);
    std::size_t files = 0;
    // Each regular file adds 1 and each folder 0.
    for (const auto& e : std::filesystem::recursive_directory_iterator(root)) files += e.is_regular_file();
    EXPECT_EQ(files, 1u) << "only the image itself";
}

TEST_F(ThumbnailCacheTest, CacheThatCannotBeWrittenStillGivesTheThumbnail) {
    // The cache folder's place is taken by a file: nothing can be made there.
    const std::string blocked = dir / "blocked";
    fx::WriteText(blocked, "x");
    // A folder cannot be made below a regular file whatever the user's rights, so this holds for a
    // test run as root too.
    const TThumbnailCache unwritable(QString::fromStdString(blocked + "/thumbnails"));
    const TGalleryThumb t = MakeGalleryThumbnail(File(Write("a.sti", Quad())), 128, &unwritable);
    EXPECT_EQ(t.result, rc::kOk);
    EXPECT_EQ(t.image.size(), QSize(128, 128));
    // The file in the way must not be removed or written over to make room.
    EXPECT_EQ(fx::ReadText(blocked), "x");
}

TEST_F(ThumbnailCacheTest, PagesAndLibraryEntriesStayOutOfTheCache) {
    TGallerySource page = File(Write("a.sti", Quad()));
    // Page 0 is named outright. That makes it a page's cell, even in an image of one page, and not
    // the cell of the whole file, which would be cached.
    page.page = 0;
    TGallerySource entry = File(Write("lib.slf", fx::Slf("", {{"a.sti", Quad()}})));
    entry.offset = 532;
    entry.inLibrary = true;
    EXPECT_EQ(MakeGalleryThumbnail(page, 128, &cache).result, rc::kOk);
    EXPECT_EQ(MakeGalleryThumbnail(entry, 128, &cache).result, rc::kOk);
    // Not even the empty folder may be created.
    EXPECT_FALSE(std::filesystem::exists(root));
}

// --- the store

TEST(ThumbnailStore, DropsTheLeastRecentlyUsedToStayWithinItsBudget) {
    const auto image = [] { return QImage(16, 16, QImage::Format_ARGB32_Premultiplied); };
    const std::size_t cost = TThumbnailStore::Cost(image());
    // All the small images cost the same, so the budget holds exactly three of them.
    TThumbnailStore store(3 * cost);
    for (int key : {1, 2, 3}) store.Put(key, image());
    EXPECT_NE(store.Find(1), nullptr);  // 1 is now the most recent
    // The order of use is 2, 3, 1 from the oldest on, so 2 makes room. Without the Find above it
    // would have been 1.
    store.Put(4, image());
    EXPECT_FALSE(store.Has(2)) << "the least recently used goes";
    EXPECT_TRUE(store.Has(1));
    EXPECT_TRUE(store.Has(3));
    EXPECT_TRUE(store.Has(4));
    EXPECT_EQ(store.Held(), 3 * cost);
    store.Put(3, image());  // replaced, not counted twice
    EXPECT_EQ(store.Held(), 3 * cost);
    // This image has 16 times the pixels of a small one, and the budget covers three small ones.
    store.Put(9, QImage(64, 64, QImage::Format_ARGB32_Premultiplied));  // above the whole budget
    EXPECT_FALSE(store.Has(9));
    // At most, not equal: whether the refused image pushed others out is left open.
    EXPECT_LE(store.Held(), store.Budget());
    store.Clear();
    EXPECT_EQ(store.Held(), 0u);
    EXPECT_EQ(store.Count(), 0u);
}

// --- the pool

// A gate that tasks wait at until it is opened.
class TGate {
public:
    void Open() {
        std::lock_guard<std::mutex> lock(mutex_);
        // Set under the lock, so a task cannot read the old value and then go to sleep just after
        // the wake-up was sent.
        open_ = true;
        cv_.notify_all();
    }
    void Pass() {
        std::unique_lock<std::mutex> lock(mutex_);
        // The condition is tested before and after each sleep. A task that comes once the gate is
        // open passes at once, and a wake-up without cause does not let it through.
        cv_.wait(lock, [this] { return open_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool open_ = false;
};

struct TRecorder {
    // Guards ran while tasks are running. The tests read ran without it, and so only after
    // WaitIdle or Stop.
    std::mutex mutex;
    std::vector<int> ran;
    // Counted on entry, before the gate, whereas ran is filled after it. The difference is the
    // tasks held at the gate.
    std::atomic<int> started{0};
    void Add(int key) {
        std::lock_guard<std::mutex> lock(mutex);
        ran.push_back(key);
    }
};

// The task keeps references to the recorder and the gate, so both must outlive it. Where a test
// declares them after the pool they are destroyed first, and it has to call WaitIdle before it
// ends.
TThumbnailPool::TTask Recording(TRecorder& r, int key, TGate* gate = nullptr) {
    return {key, [&r, key, gate] {
                ++r.started;
                if (gate) gate->Pass();
                r.Add(key);
            }};
}

// Schedule does not wait for a worker to take a task. Without this step the gated task could still
// be in the queue and be dropped by the next schedule.
void WaitStarted(TRecorder& r, int count) {
    while (r.started.load() < count) std::this_thread::yield();
}

TEST(ThumbnailPool, NewScheduleDropsTheWaitingWorkAndRunsInItsOrder) {
    // A single worker makes the order of the runs certain.
    TThumbnailPool pool(1);
    TRecorder r;
    TGate gate;
    // Holds the only worker at the gate, so that the next schedules stay in the queue and can be
    // counted.
    pool.Schedule({Recording(r, 0, &gate)});
    WaitStarted(r, 1);
    pool.Schedule({Recording(r, 1), Recording(r, 2), Recording(r, 3)});
    EXPECT_EQ(pool.Waiting(), 3u);
    // Scrolled on: 1 to 3 are out of view, 7 and 5 in it.
    pool.Schedule({Recording(r, 7), Recording(r, 5), Recording(r, 0)});
    EXPECT_EQ(pool.Waiting(), 2u) << "0 is running: not queued again";
    gate.Open();
    pool.WaitIdle();
    // 0 ran once, 1 to 3 never, and 7 came before 5: the order is that of the list, not of the
    // keys.
    EXPECT_EQ(r.ran, (std::vector<int>{0, 7, 5}));
}

TEST(ThumbnailPool, QueueIsBounded) {
    TThumbnailPool pool(1, 4);
    TRecorder r;
    TGate gate;
    // The running task does not count towards the bound, and its key -1 lies outside the 0 to 99
    // of the others.
    pool.Schedule({Recording(r, -1, &gate)});
    WaitStarted(r, 1);
    std::vector<TThumbnailPool::TTask> many;
    for (int i = 0; i < 100; ++i) many.push_back(Recording(r, i));
    pool.Schedule(std::move(many));
    // Of the 100 tasks the first four are kept, the front of the list being the most wanted. The
    // other 96 are dropped.
    EXPECT_EQ(pool.Waiting(), 4u);
    gate.Open();
    pool.WaitIdle();
    EXPECT_EQ(r.ran, (std::vector<int>{-1, 0, 1, 2, 3}));
}

TEST(ThumbnailPool, RunsOnEveryThreadAtOnce) {
    constexpr int kThreads = 4;
    TThumbnailPool pool(kThreads);
    EXPECT_EQ(pool.Threads(), kThreads);
    TRecorder r;
    TGate gate;
    std::vector<TThumbnailPool::TTask> tasks;
    // They share one gate, so none can finish before it opens. A pool that ran fewer than four at
    // once would never get past WaitStarted.
    for (int i = 0; i < kThreads; ++i) tasks.push_back(Recording(r, i, &gate));
    pool.Schedule(std::move(tasks));
    WaitStarted(r, kThreads);  // all four wait at the gate together
    gate.Open();
    pool.WaitIdle();
    // Compared as a set, since the four may leave the gate in any order.
    EXPECT_EQ(std::set<int>(r.ran.begin(), r.ran.end()), (std::set<int>{0, 1, 2, 3}));
}

TEST(ThumbnailPool, StopDropsTheWaitingAndEndsTheRunning) {
    TRecorder r;
    TGate gate;
    // Held by pointer so that the test can destroy the pool itself and look at the recorder
    // afterwards.
    auto pool = std::make_unique<TThumbnailPool>(2);
    pool->Schedule({Recording(r, 0, &gate), Recording(r, 1, &gate), Recording(r, 2), Recording(r, 3)});
    WaitStarted(r, 2);
    // Stop waits for the running tasks, and those wait at the gate, so another thread has to open
    // it. It does so only once the queue is empty: opened sooner, a free worker could take 2 or 3
    // before Stop dropped them.
    std::thread opener([&] {
        while (pool->Waiting() != 0) std::this_thread::yield();
        gate.Open();
    });
    pool->Stop();
    opener.join();
    EXPECT_EQ(std::set<int>(r.ran.begin(), r.ran.end()), (std::set<int>{0, 1})) << "2 and 3 never ran";
    pool->Schedule({Recording(r, 4)});  // a stopped pool takes no work
    // Destroying the pool ends its threads, so the count below is final and a late run of 4 would
    // show in it.
    pool.reset();
    EXPECT_EQ(r.ran.size(), 2u);
}

// Busy for about n steps, without the compiler dropping the loop.
void Spin(int n) {
    // A local atomic, as its stores are kept where plain ones would be dropped. The relaxed order
    // does without fences that would slow the loop.
    std::atomic<int> sink{0};
    for (int i = 0; i < n; ++i) sink.store(i, std::memory_order_relaxed);
}

// A schedule taking the place of one whose front the workers are counting
// off, the new one holding that front again (a scroll by less than a
// screen): a key never runs twice at once, and every key of the new
// schedule runs, whether a worker had claimed it from the old list or not.
TEST(ThumbnailPool, KeysRunOnceAtATimeAndTheLastScheduleIsMadeWhileSchedulesRace) {
    // Each round has 48 keys of its own, in three groups of 16, so 1000 rounds use 48000. No key
    // returns in a later round and the counters never need resetting.
    constexpr int kReps = 1000, kShared = 16, kKeys = kReps * 3 * kShared;
    TThumbnailPool pool(8);
    std::vector<std::atomic<int>> active(kKeys);
    std::vector<std::atomic<int>> runs(kKeys);
    std::atomic<int> overlaps{0};
    auto task = [&](int key) {
        return TThumbnailPool::TTask{key, [&, key] {
                                         // fetch_add gives the value before the addition. Anything
                                         // but 0 means another worker is inside the same key at
                                         // this moment.
                                         if (active[std::size_t(key)].fetch_add(1) != 0) ++overlaps;
                                         // 50, 100, 150 or 200 steps by key, so the workers drift
                                         // apart and claim tasks at uneven moments.
                                         Spin(50 * (key % 4 + 1));
                                         active[std::size_t(key)].fetch_sub(1);
                                         ++runs[std::size_t(key)];
                                     }};
    };
    auto keys = [&](int from, int count, std::vector<TThumbnailPool::TTask>& into) {
        for (int k = from; k < from + count; ++k) into.push_back(task(k));
    };
    for (int rep = 0; rep < kReps; ++rep) {
        // Round 2 has shared keys from 96, before from 112 and after from 128. The first schedule
        // holds shared and before, the second shared and after.
        const int shared = rep * 3 * kShared, before = shared + kShared, after = shared + 2 * kShared;
        std::vector<TThumbnailPool::TTask> first, second;
        keys(shared, kShared, first);
        keys(before, kShared, first);
        keys(shared, kShared, second);
        keys(after, kShared, second);
        pool.Schedule(std::move(first));
        // Between 0 and 3999 steps, different from round to round: 37 in round 1, 74 in round 2,
        // and 33 in round 109 after wrapping. The second schedule thus meets the first at many
        // stages of its work.
        Spin((rep * 37) % 4000);
        pool.Schedule(std::move(second));
        pool.WaitIdle();
        // At least once and not exactly once: a shared key can finish under the first schedule and
        // run again under the second. The keys from before are not checked, as the second schedule
        // may have dropped them.
        for (int key = shared; key < shared + kShared; ++key)
            ASSERT_GE(runs[std::size_t(key)].load(), 1) << "key " << key;
        for (int key = after; key < after + kShared; ++key)
            ASSERT_GE(runs[std::size_t(key)].load(), 1) << "key " << key;
    }
    // Read after the last WaitIdle, when no task can add to it any more.
    EXPECT_EQ(overlaps.load(), 0);
}

}  // namespace

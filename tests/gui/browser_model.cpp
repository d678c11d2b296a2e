// The browse model on its own (its results and signals), and the window
// following it: an item that cannot be read shown under its own name, a
// library replaced while it is browsed.
#include <QImage>
#include <QLabel>
#include <chrono>
#include <filesystem>

#include "app/Browser.h"
#include "formats/Slf.h"
#include "tests/gui/dialogs_fake_ui.h"
#include "tests/gui/mainform_fixture.h"

namespace {

// What the model signalled, in order: the results of ItemChanged, the
// pages of PageChanged, the number of ListChanged.
struct TSignals {
    std::vector<rc> items;
    std::vector<int> pages;
    int lists = 0;
    // The lambdas hold `this` and are connected without a receiver object, so the recorder has to
    // stay at the address where it was built for as long as the model can signal.
    explicit TSignals(TBrowser& model) {
        QObject::connect(&model, &TBrowser::ItemChanged, [this](rc r) { items.push_back(r); });
        QObject::connect(&model, &TBrowser::PageChanged, [this](int page) { pages.push_back(page); });
        QObject::connect(&model, &TBrowser::ListChanged, [this] { ++lists; });
    }
    // Forgets what was recorded but leaves the connections in place, so counts read later cover
    // only the calls made after this one.
    void Clear() {
        items.clear();
        pages.clear();
        lists = 0;
    }
};

using mf::MainFormTest;
using mf::Names;
using mf::PagesSti;

// --- the model without a window

class BrowserTest : public ::testing::Test {
protected:
    // Members are built in this order and destroyed in reverse. The scope needs the folder's path
    // and the recorder connects to the model, so neither pair can be swapped.
    fx::TempDir dir;
    dlg::TSettingsScope scope{dir / "velmora.ini"};
    TBrowser model;
    TSignals seen{model};

    // Writes a file with one page per size pair, so {{3, 3}, {4, 4}} gives two pages. The full
    // path is returned so that the call can stand directly inside Open.
    std::string Sti(const std::string& name, const std::vector<std::pair<int, int>>& sizes) {
        const std::string path = dir / name;
        fx::WriteFile(path, PagesSti(sizes));
        return path;
    }
    void Clear() { seen.Clear(); }
};

TEST_F(BrowserTest, OpenListsTheFolderAndReadsThePathsItem) {
    Sti("a.sti", {{2, 2}});
    const std::string b = Sti("b.sti", {{3, 3}, {4, 4}});
    // The path names one file, yet its whole folder becomes the list. Item numbers count from 0,
    // so b.sti, listed after a.sti, is item 1.
    ASSERT_EQ(model.Open(b), rc::kOk);
    EXPECT_EQ(seen.lists, 1);
    EXPECT_EQ(seen.items, std::vector<rc>{rc::kOk});
    // Opening reports the item alone: starting at page 0 is part of showing a new item and sends
    // no PageChanged of its own.
    EXPECT_TRUE(seen.pages.empty());
    EXPECT_EQ(model.Mode(), mode::kStiFolder);
    EXPECT_EQ(model.Count(), 2);
    EXPECT_EQ(model.Item(), 1);
    EXPECT_EQ(model.Page(), 0);
    EXPECT_EQ(model.Image().Pages().Count(), 2);
    EXPECT_EQ(model.ItemResult(), rc::kOk);
    EXPECT_TRUE(model.ItemFailure().empty());
}

// Each call: its result, where the model then stands, and what it signalled.
struct ModelCall {
    const char* name;
    // A plain function pointer is enough because the lambdas in the table capture nothing; a
    // lambda with a capture would not convert to it.
    rc (*call)(TBrowser&);
    rc result;
    int item, page;
    // Expected counts, not flags. The test compares the signalled value only where the count is 1.
    int itemSignals, pageSignals;
};

// GoogleTest finds this overload by the argument's type and prints the case's name in its messages
// instead of the raw bytes of the struct.
void PrintTo(const ModelCall& c, std::ostream* os) { *os << c.name; }

// BrowserTest already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second Test base.
class BrowserCallTest : public BrowserTest, public ::testing::WithParamInterface<ModelCall> {};

// From a.sti (three pages) at page 0, in a folder of a.sti and b.sti.
TEST_P(BrowserCallTest, ReturnsAResultAndSignalsOnlyWhatChanged) {
    const ModelCall& c = GetParam();
    // Written before a.sti, but the order of writing does not matter: a.sti is still item 0 and
    // b.sti is the item that NextFile reaches.
    Sti("b.sti", {{5, 5}});
    ASSERT_EQ(model.Open(Sti("a.sti", {{1, 1}, {2, 2}, {3, 3}})), rc::kOk);
    // Open has itself signalled a list and an item. Without this the counts below would include
    // them.
    Clear();
    EXPECT_EQ(c.call(model), c.result);
    EXPECT_EQ(model.Item(), c.item);
    EXPECT_EQ(model.Page(), c.page);
    EXPECT_EQ(int(seen.items.size()), c.itemSignals);
    if (c.itemSignals == 1) {
        // The signal has to carry the same result that the call returned, so a listener and the
        // caller cannot be told different things.
        EXPECT_EQ(seen.items[0], c.result);
    }
    EXPECT_EQ(int(seen.pages.size()), c.pageSignals);
    if (c.pageSignals == 1) {
        EXPECT_EQ(seen.pages[0], c.page);
    }
    EXPECT_EQ(seen.lists, 0);
}

// Rows start at item 0, page 0 of 3. Previous wraps from page 0 to page 2, while First, already
// there, gives kNoItem and no signal. Page 3 is just past the last index, 2. NextFile and Reload
// signal the item only, though both end on page 0. The last argument turns the row's name into the
// test's name, so names must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, BrowserCallTest,
    ::testing::Values(
        ModelCall{"NextPage", [](TBrowser& m) { return m.Step(TStepUnit::kPage, TStepTo::kNext); }, rc::kOk, 0, 1, 0,
                  1},
        ModelCall{"PreviousPageWraps", [](TBrowser& m) { return m.Step(TStepUnit::kPage, TStepTo::kPrevious); },
                  rc::kOk, 0, 2, 0, 1},
        ModelCall{"FirstPageWhenThere", [](TBrowser& m) { return m.Step(TStepUnit::kPage, TStepTo::kFirst); },
                  rc::kNoItem, 0, 0, 0, 0},
        ModelCall{"LastPage", [](TBrowser& m) { return m.Step(TStepUnit::kPage, TStepTo::kLast); }, rc::kOk, 0, 2, 0,
                  1},
        ModelCall{"NextFile", [](TBrowser& m) { return m.Step(TStepUnit::kFile, TStepTo::kNext); }, rc::kOk, 1, 0, 1,
                  0},
        ModelCall{"PageOutside", [](TBrowser& m) { return m.ShowAt(TStepUnit::kPage, 3); }, rc::kNoItem, 0, 0, 0, 0},
        ModelCall{"ItemOutside", [](TBrowser& m) { return m.ShowAt(TStepUnit::kFile, -1); }, rc::kNoItem, 0, 0, 0, 0},
        ModelCall{"PageAt", [](TBrowser& m) { return m.ShowAt(TStepUnit::kPage, 2); }, rc::kOk, 0, 2, 0, 1},
        ModelCall{"ReloadStartsAtPage0", [](TBrowser& m) { return m.Reload(); }, rc::kOk, 0, 0, 1, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BrowserTest, PagesAreNotChosenWhileTheSheetShowsButPlaybackChoosesThem) {
    ASSERT_EQ(model.Open(Sti("a.sti", {{1, 1}, {2, 2}})), rc::kOk);
    // Set after the file is open, so the calls below must heed the setting as it stands when they
    // are made, not as it was at Open.
    Settings().AllPagesinOne = true;
    Clear();
    EXPECT_EQ(model.Step(TStepUnit::kPage, TStepTo::kNext), rc::kNoItem);
    EXPECT_EQ(model.Page(), 0);
    // Playback goes to the page by its number and still sends PageChanged, even though Step has
    // just refused to leave page 0 under the same setting.
    EXPECT_EQ(model.PlayAt(1), rc::kOk);
    EXPECT_EQ(model.Page(), 1);
    EXPECT_EQ(seen.pages, std::vector<int>{1});
}

TEST_F(BrowserTest, AnItemThatFailsSaysWhyAndHoldsNoPagesOfTheItemBefore) {
    Sti("a.sti", {{1, 1}, {2, 2}});
    // No bytes at all, so there is nothing to read as an STI, but the file still has its place in
    // the folder's list.
    fx::WriteFile(dir / "b.sti", fx::Bytes());
    ASSERT_EQ(model.Open(dir / "a.sti"), rc::kOk);
    Clear();
    // The failure code is not fixed here, only that it is not kOk. The signal, ItemResult and
    // ItemFailure are then all held against this one returned value.
    const rc r = model.Step(TStepUnit::kFile, TStepTo::kNext);
    EXPECT_NE(r, rc::kOk);
    EXPECT_EQ(seen.items, std::vector<rc>{r});
    EXPECT_EQ(model.ItemResult(), r);
    EXPECT_EQ(model.ItemFailure(), ResultMessage(r));
    // The model moves onto the item even though reading it failed. Staying on item 0 would make
    // the next step try the same file again.
    EXPECT_EQ(model.Item(), 1);
    EXPECT_FALSE(model.ShowsSti());
    EXPECT_EQ(model.Image().Pages().Count(), 0) << "a.sti's pages are not b.sti's";
    // With no pages held there is none to step to, so the answer is kNoItem and not the read
    // failure again.
    EXPECT_EQ(model.Step(TStepUnit::kPage, TStepTo::kNext), rc::kNoItem);
}

// --- the window: an item that cannot be read

struct BrokenCase {
    const char* name;
    const char* ext;  // of the three files of the folder
    bool zeroBytes;   // the middle file is empty (else it holds text)
};

void PrintTo(const BrokenCase& c, std::ostream* os) { *os << c.name; }

class BrokenItemTest : public MainFormTest, public ::testing::WithParamInterface<BrokenCase> {
protected:
    // A picture of the kind that the window reads, `side` pixels square.
    void Good(const std::string& name, int side) {
        // The format follows the case's extension, not the name passed in, so the caller must give
        // a name that ends in the same extension.
        const std::string ext = GetParam().ext;
        const std::string path = Make(name);
        if (ext == ".sti") {
            fx::WriteFile(path, PagesSti({{side, side}}));
            return;
        }
        QImage image(side, side, QImage::Format_RGB888);
        image.fill(QColor(40, 80, 120));
        // A failed ASSERT leaves only this helper, not the test that called it. The helper must
        // return void for the macro to compile.
        ASSERT_TRUE(image.save(QString::fromStdString(path), ext == ".png" ? "PNG" : "BMP"));
    }
    // Looks the label up by its object name and reads it at once, so it relies on the window
    // having a QLabel called StatusLine.
    std::string Status() const { return form->findChild<QLabel*>(QStringLiteral("StatusLine"))->text().toStdString(); }
};

TEST_P(BrokenItemTest, CaptionAndCounterFollowTheItemAndTheMarkSaysWhy) {
    const BrokenCase& c = GetParam();
    // The third file is named c but held in `z`, as `c` is already the case. The names put the
    // broken file in the middle, with a readable one on either side.
    const std::string a = std::string("a") + c.ext, b = std::string("b") + c.ext, z = std::string("c") + c.ext;
    Good(a, 2);
    fx::WriteText(Make(b), c.zeroBytes ? "" : "this is no picture of any kind, and long enough to be read...");
    Good(z, 3);
    form->Actions().Action(QStringLiteral("ShowStatusBar"))->trigger();
    ASSERT_EQ(form->OpenPath(dir / a), rc::kOk);
    ASSERT_TRUE(form->Picture().HasPicture());

    form->Step(TStepUnit::kFile, TStepTo::kNext);
    EXPECT_EQ(Caption(), "Velmora - " + b);
    // The counter gives the number of items first and then the position counted from 1: three
    // files, item index 1, hence 3/2.
    EXPECT_EQ(Counter(), "3/2");
    const std::string mark = form->View().BrokenText().toStdString();
    const std::size_t cut = mark.find('\n');
    // Has to stop the test here: with no line break `cut` is npos, `cut + 1` wraps to 0, and the
    // checks below would take the whole text for the reason.
    ASSERT_NE(cut, std::string::npos) << mark;
    EXPECT_EQ(mark.substr(0, cut), b);
    EXPECT_EQ(mark.substr(cut + 1), form->Browser().ItemFailure());
    EXPECT_FALSE(mark.substr(cut + 1).empty()) << "a reason in words";
    EXPECT_FALSE(form->Picture().HasPicture()) << a << "'s picture is not shown as " << b << "'s";
    EXPECT_TRUE(form->View().ShowsBroken());
    // isVisibleTo asks whether the picture would show if its view did, so the check does not
    // depend on the window being on screen.
    EXPECT_FALSE(form->Picture().isVisibleTo(&form->View()));
    const rc r = form->Browser().ItemResult();
    EXPECT_EQ(Status(), ResultMessage(r) + " (" + std::to_string(ExitStatus(r)) + ")");
    EXPECT_TRUE(ui.messages.empty()) << "no dialog box";

    // Stepping on from a broken item must undo all of its state: the mark and its text go, and the
    // picture comes back with its size in the caption.
    form->Step(TStepUnit::kFile, TStepTo::kNext);
    EXPECT_EQ(Caption(), "Velmora - " + z + " (3,3)");
    EXPECT_FALSE(form->View().ShowsBroken());
    EXPECT_TRUE(form->View().BrokenText().isEmpty());
    EXPECT_TRUE(form->Picture().HasPicture());
    EXPECT_TRUE(form->Picture().isVisibleTo(&form->View()));
    EXPECT_TRUE(ui.messages.empty());
}

// The three extensions are each paired with both kinds of broken content, since a file of text and
// a file of no bytes may fail at different points of reading.
INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenItemTest,
    ::testing::Values(BrokenCase{"StiText", ".sti", false}, BrokenCase{"StiZeroBytes", ".sti", true},
                      BrokenCase{"BmpText", ".bmp", false}, BrokenCase{"BmpZeroBytes", ".bmp", true},
                      BrokenCase{"PngText", ".png", false}, BrokenCase{"PngZeroBytes", ".png", true}),
    [](const auto& info) { return std::string(info.param.name); });

// A zero-byte file opened on its own: its name in the caption, not an empty
// grey window titled "Velmora".
TEST_F(MainFormTest, AZeroByteFileOpenedAloneShowsTheMarkUnderItsName) {
    fx::WriteText(Make("empty.sti"), "");
    // Opening succeeds because the file is found and listed. That its content cannot be read is
    // told by ItemResult, which the mark puts into words.
    ASSERT_EQ(form->OpenPath(dir / "empty.sti"), rc::kOk);
    EXPECT_EQ(Caption(), "Velmora - empty.sti");
    EXPECT_EQ(Counter(), "1/1");
    EXPECT_EQ(form->View().BrokenText().toStdString(), "empty.sti\n" + ResultMessage(form->Browser().ItemResult()));
    EXPECT_TRUE(ui.messages.empty());
}

// --- the window: a library replaced while it is browsed

class ReplacedLibraryTest : public MainFormTest {
protected:
    std::string lib;
    // The base part runs first, as the form and folder used below come from it. Tests then start
    // on a.sti, entry 0 of two, and a failed ASSERT here keeps the test body from running.
    void SetUp() override {
        MainFormTest::SetUp();
        lib = Make("l/lib.slf");
        fx::WriteFile(lib, fx::Slf("", {{"a.sti", PagesSti({{2, 2}})}, {"b.sti", PagesSti({{3, 3}})}}));
        ASSERT_EQ(form->OpenPath(lib), rc::kOk);
        ASSERT_EQ(Caption(), "Velmora - a.sti (2,2)");
    }
    // The library's new bytes, with a time a few seconds on from the old.
    void Rewrite(const fx::Bytes& bytes, bool byRename) {
        // Read before anything is written, because writing in place changes the very time that the
        // new one is counted from.
        const auto before = std::filesystem::last_write_time(lib);
        const std::string target = byRename ? lib + ".new" : lib;
        fx::WriteFile(target, bytes);
        // Set explicitly because the rewrite may come so soon after the first write that a coarse
        // file clock gives both the same time. It is done before the rename, which carries the
        // time along with the file.
        std::filesystem::last_write_time(target, before + std::chrono::seconds(5));
        if (byRename) std::filesystem::rename(target, lib);
    }
};

struct Replacement {
    const char* name;
    bool byRename;                                     // a new file put in its place; else written over in place
    std::vector<std::pair<const char*, int>> entries;  // name, side
    const char* caption;
    const char* counter;
};

void PrintTo(const Replacement& r, std::ostream* os) { *os << r.name; }

class ReplacedLibraryCaseTest : public ReplacedLibraryTest, public ::testing::WithParamInterface<Replacement> {};

TEST_P(ReplacedLibraryCaseTest, TheNextStepOpensItAgainAndFollowsIt) {
    const Replacement& r = GetParam();
    std::vector<fx::SlfEntry> entries;
    for (const auto& [name, side] : r.entries) entries.push_back({name, PagesSti({{side, side}})});
    Rewrite(fx::Slf("", entries), r.byRename);

    // The step starts from a.sti of the old list, whose next entry is b.sti; that is the entry
    // looked for in the new library.
    form->Step(TStepUnit::kFile, TStepTo::kNext);
    EXPECT_EQ(Caption(), r.caption);
    EXPECT_EQ(Counter(), r.counter);
    std::vector<std::string> names;
    for (const auto& e : r.entries) names.push_back(e.first);
    // Compared in the order in which the entries were written: the Reordered case expects b, x, a,
    // so the list must not be sorted by name.
    EXPECT_EQ(Names(form->Browser().Items()), names);
    EXPECT_TRUE(ui.messages.empty());
    // And Space goes on stepping through the new library.
    const int at = form->Browser().Item();
    form->Step(TStepUnit::kFile, TStepTo::kNext);
    // The remainder covers the wrap at the end: from item 1 of three names the step goes to 2,
    // from item 1 of two names it goes back to 0.
    EXPECT_EQ(form->Browser().Item(), (at + 1) % int(names.size()));
}

// The sizes differ from those in SetUp, so a caption made from old data would show: b.sti was 3
// pixels square and is 5 or 2 here.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReplacedLibraryCaseTest,
    ::testing::Values(
        // The entry stepped to, b.sti, now of another size, with one more after it.
        Replacement{"Renamed", true, {{"a.sti", 4}, {"b.sti", 5}, {"c.sti", 6}}, "Velmora - b.sti (5,5)", "3/2"},
        // Written over in place, the same names and the same size of file:
        // only the time tells (the two pictures change places).
        Replacement{"SameSizeInPlace", false, {{"a.sti", 3}, {"b.sti", 2}}, "Velmora - b.sti (2,2)", "2/2"},
        // b.sti went first: the entry of that name is found where it is now.
        Replacement{"Reordered", true, {{"b.sti", 5}, {"x.sti", 1}, {"a.sti", 4}}, "Velmora - b.sti (5,5)", "3/1"},
        // b.sti is gone: the same place in the new list.
        Replacement{"EntryGone", true, {{"a.sti", 4}, {"z.sti", 9}}, "Velmora - z.sti (9,9)", "2/2"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReplacedLibraryTest, ALibraryLeftWithoutImagesShowsTheMark) {
    // The library itself can still be read, but its one entry is not an image, so the new list is
    // empty and the result is kNoFilesToShow.
    Rewrite(fx::Slf("", {{"readme.txt", fx::Bytes(10, 'x')}}), true);
    form->Step(TStepUnit::kFile, TStepTo::kNext);
    EXPECT_EQ(form->Browser().Items().Count(), 0);
    EXPECT_EQ(Caption(), "Velmora");
    const std::string mark = form->View().BrokenText().toStdString();
    // With no item left to name, the first line of the mark is the library's full path, where a
    // broken item would give its own name.
    EXPECT_EQ(mark, lib + "\n" + ResultMessage(rc::kNoFilesToShow));
    EXPECT_FALSE(form->Picture().HasPicture());
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(ReplacedLibraryTest, ALibraryGoneShowsTheMarkWithWhyItCannotBeRead) {
    // The form still holds the old list, so it is the step that has to notice that the file behind
    // it is no longer there.
    std::filesystem::remove(lib);
    form->Step(TStepUnit::kFile, TStepTo::kNext);
    const rc r = form->Browser().ItemResult();
    EXPECT_NE(r, rc::kOk);
    EXPECT_NE(r, rc::kNoFilesToShow) << "the library is not there, not one without images";
    EXPECT_EQ(form->View().BrokenText().toStdString(), lib + "\n" + ResultMessage(r));
    EXPECT_EQ(Caption(), "Velmora");
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(ReplacedLibraryTest, AnUnchangedLibraryIsNotListedAgain) {
    // Connected after SetUp has opened the library, so the listing done there is not counted.
    TSignals seen(form->Browser());
    form->Step(TStepUnit::kFile, TStepTo::kNext);
    form->Step(TStepUnit::kFile, TStepTo::kNext);
    EXPECT_EQ(seen.lists, 0);
    // Two steps over two entries go from a.sti to b.sti and round to a.sti again, with one item
    // signal for each step.
    EXPECT_EQ(seen.items.size(), 2u);
    EXPECT_EQ(Caption(), "Velmora - a.sti (2,2)");
}

}  // namespace

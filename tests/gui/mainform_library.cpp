// Browsing the STI images inside an SLF library.
#include <filesystem>

#include "formats/Slf.h"
#include "platform/Paths.h"
#include "platform/PlatformError.h"
#include "tests/gui/mainform_fixture.h"

namespace {

using mf::MainFormTest;
using mf::Names;
using mf::PagesSti;

// Opens SLF libraries through the main form and checks which entries are listed, what the caption
// and counter show and how steps move between entries. The fixture writes a library built from
// entry data into the test folder; each test then opens it with OpenPath, which hands back a
// result code, or with DropFiles, which turns a failure into a message box. The state under test
// sits in the form's browser: a mode, a list of names whose objects are the library's own records,
// and the current item. Since those objects are borrowed from the library, names and records have
// to be replaced together, and two tests watch that link.
class LibraryTest : public MainFormTest {
protected:
    // Builds a library from the entries, writes it under the test folder and returns its full path
    // for OpenPath. The count goes straight to fx::Slf: the default INT32_MIN goes with ordinary
    // libraries, while 0 and -5 are used further down to make a count that disagrees with the
    // entries.
    std::string Library(const std::string& name, const std::string& libraryPath,
                        const std::vector<fx::SlfEntry>& entries, std::int32_t count = INT32_MIN) {
        const std::string path = Make(name);
        fx::WriteFile(path, fx::Slf(libraryPath, entries, count));
        return path;
    }
};

TEST_F(LibraryTest, ListsTheStiEntriesInIndexOrder) {
    const std::string lib = Library("lib/mixed.slf", "",
                                    {{"b.sti", PagesSti({{7, 3}})},
                                     {"a.STI", PagesSti({{5, 2}})},
                                     {"c.wav", fx::Bytes(30, 7)},
                                     {"d.sti.bak", PagesSti({{1, 1}})}});
    const std::string before = GetCurrentDir();

    EXPECT_EQ(form->OpenPath(lib), rc::kOk);

    // The extension is matched without regard to case, so a.STI is in. It must also be the last
    // one: d.sti.bak holds a good STI and is still left out.
    EXPECT_EQ(Names(form->Browser().Items()), (std::vector<std::string>{"b.sti", "a.STI"}));
    EXPECT_EQ(form->Browser().Mode(), 2);
    EXPECT_EQ(form->Browser().Item(), 0);
    // The counter reads number of items, then current item counted from one. Entries with several
    // pages add two more numbers, as in "1/1/2/1".
    EXPECT_EQ(Counter(), "2/1");
    EXPECT_EQ(Caption(), "Velmora - b.sti (7,3)");
    EXPECT_EQ(form->Browser().Image().FileName, "b.sti") << "the entry's name, not the library's path";
    EXPECT_EQ(form->Browser().Library().FileName, lib);
    // The same record pointers, not copies. The indexes agree here because both STI entries stand
    // ahead of the others in the library.
    EXPECT_EQ(form->Browser().Items().Objects(0), form->Browser().Library().Entries.Objects(0));
    EXPECT_EQ(form->Browser().Items().Objects(1), form->Browser().Library().Entries.Objects(1));
    EXPECT_EQ(GetCurrentDir(), before) << "a library does not change the current folder";
    EXPECT_EQ(form->OpenDialogFolder().toStdString(), dir / "lib/");
    EXPECT_TRUE(ui.messages.empty());
}

// A file whose entries lie outside it (a picture renamed to .slf) is no
// library: shown as a file the viewer cannot read, nothing listed from it.
TEST_F(LibraryTest, AFileThatIsNoLibraryIsNotSupported) {
    fx::Bytes lib = fx::Slf("", {{"a.sti", PagesSti({{4, 4}})}});
    // The index record is the last 280 bytes of the file and its data offset is at byte 256 of the
    // record. Setting it to 1 << 30 points about a billion bytes into a file that is far smaller.
    fx::Put32(lib, lib.size() - 280 + 256, 1u << 30);  // the entry's data lies past the end
    const std::string path = Make("junk.slf");
    fx::WriteFile(path, lib);
    EXPECT_EQ(form->OpenPath(path), rc::kUnsupported);
    EXPECT_EQ(form->Browser().Items().Count(), 0);
    EXPECT_EQ(form->Browser().Library().Entries.Count(), 0);
    form->DropFiles({QString::fromStdString(path)});
    // Exactly one box after two attempts: OpenPath reported by its result alone, and DropFiles put
    // up the message.
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].kind, TMessageKind::Error);
    EXPECT_EQ(ui.messages[0].text, "The format is not supported !");
}

TEST_F(LibraryTest, LibraryPathStandsInTheName) {
    // The library path is put in front of the entry name as it stands, so "tiles\\" and
    // "grass.sti" give one name with a single backslash. The save name drops both that path and
    // the extension.
    const std::string lib = Library("Tiles.SLF", "tiles\\", {{"grass.sti", PagesSti({{9, 4}, {2, 2}})}});
    ASSERT_EQ(form->OpenPath(lib), rc::kOk);
    EXPECT_EQ(Names(form->Browser().Items()), (std::vector<std::string>{"tiles\\grass.sti"}));
    EXPECT_EQ(Caption(), "Velmora - tiles\\grass.sti (9,4)");
    EXPECT_EQ(SaveName(), "grass");
    EXPECT_EQ(ApplicationTitle(), "tiles\\grass.sti");
    EXPECT_EQ(Counter(), "1/1/2/1");
}

TEST_F(LibraryTest, StepsWithinAndAcrossEntries) {
    const std::string lib = Library("lib.slf", "gfx\\",
                                    {{"one.sti", PagesSti({{1, 1}, {11, 1}, {21, 1}})},
                                     {"two.sti", PagesSti({{2, 2}})},
                                     {"two.sti", PagesSti({{3, 3}})}});
    ASSERT_EQ(form->OpenPath(lib), rc::kOk);
    form->Actions().Button(QStringLiteral("NextPageBtn"))->click();
    EXPECT_EQ(Caption(), "Velmora - gfx\\one.sti (11,1)");
    EXPECT_EQ(Counter(), "2/1/3/2");
    form->Actions().Action(QStringLiteral("PrevPage"))->trigger();
    // From page 1 the first step back reaches page 0 and the second wraps to page 2, the picture
    // 21 pixels wide.
    form->Actions().Action(QStringLiteral("PrevPage"))->trigger();
    EXPECT_EQ(Caption(), "Velmora - gfx\\one.sti (21,1)");

    // Of the two current entries named two.sti the game reads the later:
    // the earlier is not listed.
    form->Actions().Button(QStringLiteral("NextBtn"))->click();
    EXPECT_EQ(Caption(), "Velmora - gfx\\two.sti (3,3)");
    // two.sti has one page, so the page numbers drop out of the counter.
    EXPECT_EQ(Counter(), "2/2");
    form->Actions().Action(QStringLiteral("NextFile"))->trigger();
    // Stepping past the last entry wraps to the first and starts at its page 0, although page 2
    // was showing when one.sti was left.
    EXPECT_EQ(Caption(), "Velmora - gfx\\one.sti (1,1)");
    form->Actions().Button(QStringLiteral("PrevBtn"))->click();
    EXPECT_EQ(Counter(), "2/2");
    EXPECT_TRUE(ui.messages.empty());
}

// The later of two current entries of one name is the one shown, as the
// game reads it (letter case ignored, "/" and "\\" alike); copies in other
// states stay listed as they are.
TEST_F(LibraryTest, TheLaterOfTwoCurrentEntriesIsShown) {
    fx::Bytes bytes = fx::Slf("", {{"Tiles\\A.sti", PagesSti({{2, 2}})},
                                   {"old.sti", PagesSti({{4, 4}})},
                                   {"tiles/a.STI", PagesSti({{3, 3}})},
                                   {"old.sti", PagesSti({{5, 5}})}});
    // Four records of 280 bytes end the file, so the second starts 3 * 280 bytes before the end;
    // its state is at byte 264. Marked old, it is no longer a current duplicate, and both old.sti
    // entries stay in the list.
    bytes[bytes.size() - 3 * 280 + 264] = kSlfOld;  // the first old.sti
    const std::string lib = Make("lib.slf");
    fx::WriteFile(lib, bytes);
    ASSERT_EQ(form->OpenPath(lib), rc::kOk);
    // The surviving duplicate keeps its own place in the index: third in the library, second in
    // the list once Tiles\A.sti is gone.
    EXPECT_EQ(Names(form->Browser().Items()), (std::vector<std::string>{"old.sti", "tiles/a.STI", "old.sti"}));
    form->Actions().Button(QStringLiteral("NextBtn"))->click();
    EXPECT_EQ(Caption(), "Velmora - tiles/a.STI (3,3)");
}

TEST_F(LibraryTest, RefusedEntryShowsTheMarkUnderItsName) {
    const std::string lib =
        Library("lib.slf", "", {{"good.sti", PagesSti({{4, 4}})}, {"bad.sti", fx::Bytes(100, 'x')}});
    ASSERT_EQ(form->OpenPath(lib), rc::kOk);
    // The step succeeds as a move even though the entry cannot be read: the item becomes 1, the
    // caption loses its size part, and the reason is drawn in the view instead of a message box.
    form->Actions().Button(QStringLiteral("NextBtn"))->click();
    EXPECT_EQ(form->Browser().Item(), 1);
    EXPECT_EQ(Caption(), "Velmora - bad.sti");
    EXPECT_EQ(Counter(), "2/2");
    EXPECT_EQ(form->View().BrokenText().toStdString(), "bad.sti\n" + ResultMessage(rc::kNotSti));
    EXPECT_EQ(form->Browser().Image().FileName, "bad.sti");
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(LibraryTest, AnotherKindOfPathLeavesLibraryMode) {
    const std::string lib = Library("l/lib.slf", "", {{"in.sti", PagesSti({{4, 4}})}});
    Sti("s/out.sti", {{6, 6}});
    ASSERT_EQ(form->OpenPath(lib), rc::kOk);
    ASSERT_EQ(form->OpenPath(dir / "s/out.sti"), rc::kOk);
    EXPECT_EQ(form->Browser().Mode(), 1);
    EXPECT_EQ(Names(form->Browser().Items()), (std::vector<std::string>{"out.sti"}));
    // Names from a folder carry no record, which tells them apart from library names even while
    // the library is still open.
    EXPECT_EQ(form->Browser().Items().Objects(0), nullptr);
    EXPECT_EQ(form->Browser().Library().FileName, lib) << "the library stays open";
}

// A library whose next Open gives up half-way, after its old records are
// gone, the way running out of memory while reading the index would.
class TFailingSlf : public TSlf {
public:
    // Set by the test after a first successful open, so that there are listed names whose records
    // the next open will drop.
    bool failNext = false;
    rc Open(std::string path, std::int32_t offset) override {
        // The real open runs first, so the failure comes after the previous records have been
        // replaced; clearing then leaves no records at all when the exception goes out.
        const rc r = TSlf::Open(std::move(path), offset);
        if (failNext) {
            ClearEntries();
            throw EPlatformError("Out of system resources");
        }
        return r;
    }
};

TEST_F(LibraryTest, NoNamePointsAtARecordOfTheLibraryOpenedBefore) {
    auto owned = std::make_unique<TFailingSlf>();
    // Kept because ownership moves to the browser on the next line, and the test still has to set
    // failNext on the reader.
    TFailingSlf* library = owned.get();
    form->Browser().SetLibraryReader(std::move(owned));
    const std::string lib = Library("lib.slf", "", {{"one.sti", PagesSti({{4, 4}})}, {"two.sti", PagesSti({{5, 5}})}});
    ASSERT_EQ(form->OpenPath(lib), rc::kOk);
    ASSERT_EQ(form->Browser().Items().Count(), 2);

    library->failNext = true;
    form->DropFiles({QString::fromStdString(lib)});

    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, "Out of system resources");
    // An assertion that stops the test: the steps below would otherwise follow names whose objects
    // point at cleared records.
    ASSERT_EQ(form->Browser().Items().Count(), 0) << "the names of the old records are gone with them";
    // Steps find nothing to show (and touch no freed record).
    form->Actions().Button(QStringLiteral("NextBtn"))->click();
    form->Actions().Button(QStringLiteral("PrevBtn"))->click();
    // The failed open leaves the old caption, and the two steps over an empty list neither change
    // it nor add a message.
    EXPECT_EQ(Caption(), "Velmora - one.sti (4,4)");
    EXPECT_EQ(ui.messages.size(), 1u);
}

TEST_F(LibraryTest, ReopeningALibraryReplacesItsNames) {
    const std::string first =
        Library("a/first.slf", "", {{"x.sti", PagesSti({{4, 4}})}, {"y.sti", PagesSti({{5, 5}})}});
    const std::string second =
        Library("b/second.slf", "", {{"z.sti", PagesSti({{6, 6}})}, {"w.sti", PagesSti({{7, 7}})}});
    ASSERT_EQ(form->OpenPath(first), rc::kOk);
    // Moves off the first entry, so the second library is opened while the current item is 1.
    form->Actions().Button(QStringLiteral("NextBtn"))->click();
    ASSERT_EQ(form->OpenPath(second), rc::kOk);
    EXPECT_EQ(Names(form->Browser().Items()), (std::vector<std::string>{"z.sti", "w.sti"}));
    // Every entry in this library is an STI, so list and library indexes match one for one. A
    // pointer left from the first library would fail here.
    for (int i = 0; i < form->Browser().Items().Count(); ++i)
        EXPECT_EQ(form->Browser().Items().Objects(i), form->Browser().Library().Entries.Objects(i));
    form->Actions().Button(QStringLiteral("NextBtn"))->click();
    EXPECT_EQ(Caption(), "Velmora - w.sti (7,7)");
    form->Actions().Button(QStringLiteral("NextBtn"))->click();
    EXPECT_EQ(Caption(), "Velmora - z.sti (6,6)");
}

// One way for a library to offer nothing to show.
struct NoFilesCase {
    const char* test;
    // False leaves the file unwritten, so the path given to OpenPath does not exist.
    bool write;
    std::vector<fx::SlfEntry> entries;
    std::int32_t count;
};

// GoogleTest finds this by the argument's namespace and prints the case name in place of the raw
// entry data.
void PrintTo(const NoFilesCase& c, std::ostream* os) { *os << c.test; }

class NoFilesTest : public LibraryTest, public ::testing::WithParamInterface<NoFilesCase> {};

TEST_P(NoFilesTest, WarnsAndKeepsTheScreen) {
    const NoFilesCase& c = GetParam();
    // A two-page picture is opened first so that there is a caption and a full counter to be kept.
    Sti("s/shown.sti", {{5, 5}, {1, 1}});
    ASSERT_EQ(form->OpenPath(dir / "s/shown.sti"), rc::kOk);
    const std::string path = dir / "l/lib.slf";
    if (c.write) Library("l/lib.slf", "", c.entries, c.count);

    EXPECT_EQ(form->OpenPath(path), rc::kNoFilesToShow);
    form->DropFiles({QString::fromStdString(path)});

    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].kind, TMessageKind::Warning);
    EXPECT_EQ(ui.messages[0].text, "There are no files for show !");
    // The browser has already gone over to library mode with an empty list, while caption and
    // counter still describe the earlier STI.
    EXPECT_EQ(form->Browser().Mode(), 2);
    EXPECT_EQ(form->Browser().Items().Count(), 0);
    EXPECT_EQ(form->Browser().Item(), 0);
    EXPECT_EQ(Caption(), "Velmora - shown.sti (5,5)");
    EXPECT_EQ(Counter(), "1/1/2/1");
    // File steps do nothing now.
    form->Actions().Button(QStringLiteral("NextBtn"))->click();
    EXPECT_EQ(form->Browser().Item(), 0);
}

// The last argument names each test after its case, so those names must be unique and made of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, NoFilesTest,
    ::testing::Values(NoFilesCase{"NoEntries", true, {}, INT32_MIN},
                      NoFilesCase{
                          "NoStiEntries", true, {{"a.wav", fx::Bytes(4, 1)}, {"b.txt", fx::Bytes(4, 2)}}, INT32_MIN},
                      NoFilesCase{"CountZero", true, {{"a.sti", PagesSti({{2, 2}})}}, 0},
                      NoFilesCase{"CountNegative", true, {{"a.sti", PagesSti({{2, 2}})}}, -5},
                      NoFilesCase{"CannotBeOpened", false, {}, INT32_MIN}),
    [](const auto& info) { return std::string(info.param.test); });

}  // namespace

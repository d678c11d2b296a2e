// A damaged page in the viewer: the broken-picture mark with the reason in
// words instead of a picture, the caption and counter on the page; a sound
// page after it is shown again.
#include <QCoreApplication>

#include "app/GalleryThumbnail.h"
#include "core/sti_support.h"
#include "formats/StiDecode.h"
#include "tests/gui/mainform_fixture.h"

namespace {

using mf::MainFormTest;

TEST_F(MainFormTest, DamagedPageShowsTheBrokenMarkWithItsReason) {
    // Page 1's data end in its first row; page 2's first run passes its width.
    fx::Page cut = fx::SolidPage(6, 4, 2);
    cut.data.resize(3);
    fx::Page wide = fx::SolidPage(3, 2, 3);
    wide.data[0] = 0x80 + 5;
    const std::string path = Make("hurt.sti");
    fx::WriteFile(path, stitest::Build({fx::SolidPage(2, 2, 1), cut, wide}));
    ASSERT_EQ(form->OpenPath(path), rc::kOk);
    EXPECT_EQ(form->View().BrokenText().toStdString(), "");

    struct TStep {
        int page;
        const char* caption;
        const char* says;  // "" for a sound page
    };
    for (const TStep& s : {TStep{1, "Velmora - hurt.sti (6,4)", "its data end in row 0"},
                           TStep{2, "Velmora - hurt.sti (3,2)", "reach 5 pixels, past the page's width of 3"},
                           TStep{0, "Velmora - hurt.sti (2,2)", ""}}) {
        // A step away and back, so that the page is shown anew.
        form->Actions().Action(QStringLiteral("LastPage"))->trigger();
        while (form->Browser().Page() != s.page) form->Actions().Button(QStringLiteral("NextPageBtn"))->click();
        QCoreApplication::processEvents();
        const std::string shown = form->View().BrokenText().toStdString();
        EXPECT_EQ(Caption(), s.caption) << s.page;
        if (*s.says == 0) {
            EXPECT_EQ(shown, "") << s.page;
            continue;
        }
        // Pages are counted from 1, as the counter counts them.
        EXPECT_NE(shown.find("Page " + std::to_string(s.page + 1) + " is damaged"), std::string::npos) << shown;
        EXPECT_NE(shown.find(s.says), std::string::npos) << shown;
        EXPECT_TRUE(form->View().ShowsBroken());
        EXPECT_FALSE(form->Picture().isVisibleTo(&form->View())) << "the mark stands in the picture's place";
    }
    EXPECT_TRUE(ui.messages.empty());
}

// The gallery's cell of a damaged page: no picture, the reason in words
// (the cell then draws the broken-picture mark); the sound pages beside it
// are pictures, alone or in one run of pages.
TEST_F(MainFormTest, GalleryCellOfADamagedPageSaysWhy) {
    fx::Page cut = fx::SolidPage(6, 4, 2);
    cut.data.resize(3);
    TGallerySource source;
    source.path = Make("cells.sti");
    fx::WriteFile(source.path, stitest::Build({fx::SolidPage(2, 2, 1), cut, fx::SolidPage(3, 2, 3)}));
    source.page = 0;
    const std::vector<TGalleryThumb> run = MakeGalleryPageThumbnails(source, 3, 64);
    ASSERT_EQ(run.size(), 3u);
    for (int page = 0; page < 3; ++page) {
        source.page = page;
        for (const TGalleryThumb& t : {run[std::size_t(page)], MakeGalleryThumbnail(source, 64, nullptr)}) {
            if (page != 1) {
                EXPECT_EQ(t.result, rc::kOk) << page << ": " << t.error.toStdString();
                EXPECT_FALSE(t.image.isNull()) << page;
                continue;
            }
            EXPECT_EQ(t.result, rc::kDamagedPage);
            EXPECT_TRUE(t.image.isNull());
            EXPECT_NE(t.error.toStdString().find("its data end in row 0, with 0 of its 4 rows filled"),
                      std::string::npos)
                << t.error.toStdString();
        }
    }
}

}  // namespace

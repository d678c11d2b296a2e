// The viewer's manual page against the window: every key shown in the
// Picture menu and every settings key of its choices is on the page.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/ViewOptions.h"
#include "support/Fixtures.h"
#include "tests/gui/mainform_fixture.h"

namespace {

// The text of section `name` of the page: from ".SH NAME" to the next ".SH".
std::string Section(const std::string& page, const std::string& name) {
    const std::size_t from = page.find(".SH " + name + "\n");
    if (from == std::string::npos) return {};
    const std::size_t to = page.find("\n.SH ", from + 1);
    return page.substr(from, to == std::string::npos ? std::string::npos : to - from);
}

// The words the section sets in bold: every argument of .B, the first,
// third, ... of .BR and the second, fourth, ... of .RB ("\-" read as "-").
std::set<std::string> BoldWords(const std::string& section) {
    std::set<std::string> words;
    std::istringstream in(section);
    for (std::string line; std::getline(in, line);) {
        std::string macro;
        std::vector<std::string> args;
        std::istringstream fields(line);
        fields >> macro;
        for (std::string arg; fields >> std::ws && !fields.eof();) {
            if (fields.peek() == '"') {
                fields.get();
                std::getline(fields, arg, '"');
            } else {
                fields >> arg;
            }
            if (arg == "\\-") arg = "-";
            args.push_back(arg);
        }
        for (std::size_t i = 0; i < args.size(); ++i)
            if (macro == ".B" || (macro == ".BR" && i % 2 == 0) || (macro == ".RB" && i % 2 == 1))
                words.insert(args[i]);
    }
    return words;
}

std::string Page() { return fx::ReadText(std::string(VELMORA_SOURCE_DIR) + "/data/man/velmora.1"); }

class ViewerManual : public mf::MainFormTest {};

// "Zoom &In\t+" shows the key "+", "First Pa&ge\tCtrl+Home" the keys Ctrl and
// Home, each set in bold in the KEYS section.
TEST_F(ViewerManual, NamesEveryKeyOfThePictureMenu) {
    const std::set<std::string> keys = BoldWords(Section(Page(), "KEYS"));
    ASSERT_FALSE(keys.empty());
    int shown = 0;
    for (QAction* action : form->Actions().Menu(QStringLiteral("PictureMenu"))->actions()) {
        const QString text = action->text();
        const qsizetype tab = text.indexOf('\t');
        if (tab < 0) continue;
        const QString shortcut = text.mid(tab + 1);
        const QStringList parts = shortcut == "+" ? QStringList{"+"} : shortcut.split('+');
        for (const QString& part : parts) {
            ++shown;
            EXPECT_EQ(keys.count(part.toStdString()), 1u)
                << "key '" << part.toStdString() << "' of '" << text.left(tab).toStdString() << "'";
        }
    }
    EXPECT_GT(shown, 0) << "no key found in the Picture menu";
}

TEST_F(ViewerManual, NamesEverySettingsKeyOfThePictureMenu) {
    const std::string settings = Section(Page(), "SETTINGS");
    ASSERT_FALSE(settings.empty());
    for (const char* key : {viewkey::kZoom, viewkey::kFitToWindow, viewkey::kFreeWindowSize, viewkey::kCheckerboard,
                            viewkey::kFrameRate, viewkey::kStatusBar})
        EXPECT_TRUE(settings.find(std::string("\n.B ") + key) != std::string::npos ||
                    settings.find(std::string("\n.BR ") + key) != std::string::npos)
            << key;
}

}  // namespace

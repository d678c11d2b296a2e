// The desktop's Save dialog: a name typed without an extension takes that
// of the filter chosen, the default extension under the first.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QTimer>

#include "app/Ui.h"
#include "support/Fixtures.h"

namespace {

struct SaveCase {
    std::string name;
    int filter = 0;  // the entry of "*.bmp|*.bmp|*.png|*.png" chosen
    std::string typed;
    std::string chosen;  // the file name the dialog gives
};

void PrintTo(const SaveCase& c, std::ostream* os) { *os << c.name; }

class SaveDialog : public ::testing::TestWithParam<SaveCase> {};

TEST_P(SaveDialog, NameTakesTheExtensionOfTheFilterChosen) {
    const SaveCase& c = GetParam();
    fx::TempDir dir;
    bool answered = false;
    // The user: chooses the filter, types the name, presses Save.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(types, nullptr);
        ASSERT_NE(name, nullptr);
        types->setCurrentIndex(c.filter);
        emit types->activated(c.filter);
        emit types->textActivated(types->currentText());
        name->setText(QString::fromStdString(c.typed));
        QMetaObject::invokeMethod(dialog, "accept");
        answered = true;
    });
    TUi desktop;
    QString chosen;
    ASSERT_TRUE(desktop.SaveFile(nullptr, QString::fromStdString(dir.path()), QString(),
                                 QStringLiteral("*.bmp|*.bmp|*.png|*.png"), QStringLiteral("bmp"), chosen));
    ASSERT_TRUE(answered);
    EXPECT_EQ(chosen.toStdString(), dir / c.chosen);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SaveDialog,
    ::testing::Values(SaveCase{.name = "BmpFilterNoExtension", .filter = 0, .typed = "out", .chosen = "out.bmp"},
                      SaveCase{.name = "PngFilterNoExtension", .filter = 1, .typed = "out", .chosen = "out.png"},
                      SaveCase{.name = "PngFilterTypedBmp", .filter = 1, .typed = "out.bmp", .chosen = "out.bmp"}),
    [](const auto& info) { return info.param.name; });

}  // namespace

// The Soldier Colours dialog: its controls, the ranges and sets of the
// chosen ja2pal.dat, and the file dialogs.
#include "app/SoldierColoursFrm.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

#include "app/Ui.h"
#include "settings/FixedDialog.h"

namespace {

// Lets the user choose between a file of colour sets, with one set picked for each range, and a
// whole palette file. Show fills the controls from a choice and Choice reads them back, so the
// controls themselves hold the state. Whenever the sets' file changes, ReadSets reads it and
// ListRanges replaces the rows of labels and lists, after which FitRanges sizes the scrolled view
// around them. The dialog applies nothing itself: its result and Choice tell the caller what was
// decided.
const QString kSetsFilter = QStringLiteral("Colour sets (ja2pal.dat)|*.dat;*.DAT|All files|*.*");
const QString kWholeFilter = QStringLiteral(
    "Palette files (.col, .act, .gpl, .pal)|*.col;*.COL;*.act;*.ACT;*.gpl;*.GPL;*.pal;*.PAL|All files|*.*");
// This stands first in every range's list, so index 0 means no set; the code goes by that index,
// not by the words.
const QString kNone = QStringLiteral("(none)");
// The ranges shown at once; a file of more scrolls them, so the dialog's
// buttons stay on the screen.
constexpr int kRangesInView = 12;

// The line edit and the browse button beside it.
QHBoxLayout* FileRow(QLineEdit* edit, QPushButton* browse) {
    // As wide as its text and 16 pixels more, so that the line edit gets the rest of the row.
    browse->setFixedWidth(browse->fontMetrics().horizontalAdvance(browse->text()) + 16);
    auto* row = new QHBoxLayout;
    row->addWidget(edit, 1);
    row->addWidget(browse);
    return row;
}

}  // namespace

TSoldierColoursForm::TSoldierColoursForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("SoldierColoursForm"));
    setWindowTitle(QStringLiteral("Soldier Colours"));
    setFont(DialogFont());
    setModal(true);

    SetsButton = new QRadioButton(QStringLiteral("&Colour sets of the game (ja2pal.dat):"), this);
    SetsButton->setObjectName(QStringLiteral("SetsButton"));
    SetsFile = new QLineEdit(this);
    SetsFile->setObjectName(QStringLiteral("SetsFile"));
    SetsFile->setMinimumWidth(280);
    SetsBrowse = new QPushButton(QStringLiteral("..."), this);
    SetsBrowse->setObjectName(QStringLiteral("SetsBrowse"));
    SetsProblem = new QLabel(this);
    SetsProblem->setObjectName(QStringLiteral("SetsProblem"));
    SetsProblem->setWordWrap(true);
    SetsProblem->hide();
    WholeButton = new QRadioButton(QStringLiteral("&Whole palette of a file (.col, .act, .gpl, .pal):"), this);
    WholeButton->setObjectName(QStringLiteral("WholeButton"));
    WholeFile = new QLineEdit(this);
    WholeFile->setObjectName(QStringLiteral("WholeFile"));
    WholeBrowse = new QPushButton(QStringLiteral("..."), this);
    WholeBrowse->setObjectName(QStringLiteral("WholeBrowse"));
    // The group keeps one of the two checked at a time, which lets Choice ask WholeButton alone.
    auto* kinds = new QButtonGroup(this);
    kinds->addButton(SetsButton);
    kinds->addButton(WholeButton);
    SetsButton->setChecked(true);

    OkButton = new QPushButton(QStringLiteral("OK"), this);
    OkButton->setObjectName(QStringLiteral("OkButton"));
    OkButton->setDefault(true);
    TurnOffButton = new QPushButton(QStringLiteral("&Turn Off"), this);
    TurnOffButton->setObjectName(QStringLiteral("TurnOffButton"));
    CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));

    RangesView = new QScrollArea(this);
    RangesView->setObjectName(QStringLiteral("RangesView"));
    RangesView->setFrameShape(QFrame::NoFrame);
    RangesView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Lets the box of rows widen with the view; otherwise it would keep its own width.
    RangesView->setWidgetResizable(true);
    auto* rangesBox = new QWidget(RangesView);
    ranges_ = new QGridLayout(rangesBox);
    ranges_->setContentsMargins(20, 0, 0, 0);
    RangesView->setWidget(rangesBox);
    RangesView->hide();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(SetsButton);
    layout->addLayout(FileRow(SetsFile, SetsBrowse));
    layout->addWidget(SetsProblem);
    layout->addWidget(RangesView);
    layout->addSpacing(8);
    layout->addWidget(WholeButton);
    layout->addLayout(FileRow(WholeFile, WholeBrowse));
    layout->addSpacing(8);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(TurnOffButton);
    buttons->addStretch(1);
    buttons->addWidget(OkButton);
    buttons->addWidget(CancelButton);
    layout->addLayout(buttons);
    // The dialog takes the size its layout asks for and follows it, so it grows and shrinks as the
    // ranges and the problem text come and go.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Text set by the program signals neither textEdited nor editingFinished, so this handler
    // checks the button and reads the file itself.
    connect(SetsBrowse, &QPushButton::clicked, this, [this] {
        Browse(SetsFile, kSetsFilter);
        SetsButton->setChecked(true);
        ReadSets();
    });
    // This comes on Enter and when the edit loses the focus, not at each letter, so a half-typed
    // path is not read at every key.
    connect(SetsFile, &QLineEdit::editingFinished, this, [this] { ReadSets(); });
    // Typing a file's name chooses its kind.
    connect(SetsFile, &QLineEdit::textEdited, SetsButton, [this] { SetsButton->setChecked(true); });
    connect(WholeFile, &QLineEdit::textEdited, WholeButton, [this] { WholeButton->setChecked(true); });
    connect(WholeBrowse, &QPushButton::clicked, this, [this] {
        Browse(WholeFile, kWholeFilter);
        WholeButton->setChecked(true);
    });
    connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);
    // Closes with a result of its own, which the caller can tell from OK and Cancel.
    connect(TurnOffButton, &QPushButton::clicked, this, [this] { done(kTurnOff); });
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

// Setting the texts here does not signal textEdited, so the kind checked from the choice stays. A
// sets' file is read even when the whole palette is in use, so that its ranges are there to switch
// to.
void TSoldierColoursForm::Show(const TColourChoice& choice, bool on) {
    SetsFile->setText(QString::fromStdString(choice.setsFile));
    WholeFile->setText(QString::fromStdString(choice.wholeFile));
    (choice.whole ? WholeButton : SetsButton)->setChecked(true);
    TurnOffButton->setEnabled(on);
    readFile_.clear();
    TColourSets sets;
    SetsProblem->hide();
    if (!choice.setsFile.empty()) {
        const TResult read = ReadColourSetsFile(choice.setsFile, sets);
        if (!read.Ok()) {
            SetsProblem->setText(QString::fromStdString(read.detail));
            SetsProblem->show();
        }
        // Noted after a failed reading too: ReadSets then leaves the file alone until the text
        // changes.
        readFile_ = SetsFile->text();
    }
    // After a failed reading the sets are still empty, so no rows are listed and the view is
    // hidden.
    ListRanges(sets, choice.sets);
}

void TSoldierColoursForm::ReadSets() {
    if (SetsFile->text() == readFile_) return;
    readFile_ = SetsFile->text();
    // Taken before ListRanges deletes the lists they are read from. The picks pass to the new file
    // by range number and name; after a file that gave no rows there are none to pass on.
    const std::vector<std::string> picked = Choice().sets;
    TColourSets sets;
    SetsProblem->hide();
    if (!readFile_.isEmpty()) {
        const TResult read = ReadColourSetsFile(readFile_.toStdString(), sets);
        if (!read.Ok()) {
            SetsProblem->setText(QString::fromStdString(read.detail));
            SetsProblem->show();
        }
    }
    ListRanges(sets, picked);
}

void TSoldierColoursForm::ListRanges(const TColourSets& sets, const std::vector<std::string>& picked) {
    // Deleting a widget also takes it out of the grid and ends its connections, so the new rows
    // can use the same cells.
    for (QLabel* label : RangeLabels) delete label;
    for (QComboBox* combo : RangeSets) delete combo;
    RangeLabels.clear();
    RangeSets.clear();
    // The row's number is the range's number, and Choice relies on this order when it gives the
    // names back.
    for (std::size_t r = 0; r < sets.ranges.size(); ++r) {
        const TColourRange& range = sets.ranges[r];
        auto* label =
            new QLabel(QStringLiteral("Range %1 (entries %2 to %3):").arg(r).arg(range.first).arg(range.last), this);
        label->setObjectName(QStringLiteral("RangeLabel%1").arg(r));
        auto* combo = new QComboBox(this);
        combo->setObjectName(QStringLiteral("RangeSet%1").arg(r));
        combo->addItem(kNone);
        for (const TColourSet* set : SetsOfRange(sets, int(r))) combo->addItem(QString::fromStdString(set->name));
        if (r < picked.size() && !picked[r].empty()) {
            // This match ignores letter case, as the lookup in TSoldierColours::Choose does. A
            // name that is not found gives -1 and the list stays at its first item.
            const int at = combo->findText(QString::fromStdString(picked[r]), Qt::MatchFixedString);
            if (at > 0) combo->setCurrentIndex(at);
        }
        label->setBuddy(combo);
        // Picking a set chooses the sets.
        connect(combo, &QComboBox::activated, SetsButton, [this] { SetsButton->setChecked(true); });
        // Adding a widget to the grid makes the scrolled box its parent in place of the dialog, so
        // the row scrolls with the others.
        ranges_->addWidget(label, int(r), 0);
        ranges_->addWidget(combo, int(r), 1);
        RangeLabels.push_back(label);
        RangeSets.push_back(combo);
    }
    FitRanges();
}

void TSoldierColoursForm::FitRanges() {
    RangesView->setVisible(!RangeSets.empty());
    if (RangeSets.empty()) return;
    QWidget* box = RangesView->widget();
    // The rows were added just now; the layout has to place them before its cells can be measured.
    ranges_->activate();
    const QSize all = box->sizeHint();
    // A file of 5 ranges shows 5 rows at full height; one of 20 shows 12 and scrolls the other 8.
    const int shown = std::min<int>(int(RangeSets.size()), kRangesInView);
    int height = all.height();
    int width = all.width();
    if (int(RangeSets.size()) > shown) {
        // The first `shown` rows, to the bottom of the last of them.
        const QRect last = ranges_->cellRect(shown - 1, 1);
        // The bottom of a QRect is its last pixel row, hence the 1 added to make it a height. When
        // the cell has no valid place yet, the average row serves: 20 rows of 500 pixels in all
        // give 12 * 25 = 300.
        height = last.isValid() ? last.bottom() + 1 : shown * (all.height() / int(RangeSets.size()));
        // The scroll bar takes its width from the rows, and sideways scrolling is turned off, so
        // room is added for it.
        width += RangesView->verticalScrollBar()->sizeHint().width();
    }
    // As wide as the dialog (the sets' lists stretch with it), at least as
    // wide as the rows need.
    RangesView->setMinimumWidth(width);
    RangesView->setFixedHeight(height);
}

// Both file names are given whichever kind is checked, so the one not in use is still there when
// the dialog is next filled from this choice. There is one name for each row, empty where no set
// is picked, so that a name's place stays its range's number.
TColourChoice TSoldierColoursForm::Choice() const {
    TColourChoice choice;
    choice.whole = WholeButton->isChecked();
    choice.setsFile = SetsFile->text().toStdString();
    choice.wholeFile = WholeFile->text().toStdString();
    for (const QComboBox* combo : RangeSets)
        choice.sets.push_back(combo->currentIndex() > 0 ? combo->currentText().toStdString() : std::string());
    return choice;
}

void TSoldierColoursForm::Browse(QLineEdit* edit, const QString& filter) {
    const QString current = edit->text();
    // The file dialog opens where the present file lies; with no file named, the folder is left
    // empty.
    const QString folder = current.isEmpty() ? QString() : QFileInfo(current).absolutePath();
    QString chosen;
    // When no file is chosen the edit keeps its text, and ReadSets then finds nothing new to read.
    if (Ui().OpenFile(this, folder, filter, chosen)) edit->setText(chosen);
}

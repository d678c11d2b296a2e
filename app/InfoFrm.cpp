// The information dialog. The main window fills its fields (InfoBtnClick);
// the dialog itself reads nothing and its OK button only closes it.
#include "app/InfoFrm.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "app/Ui.h"

namespace {

struct TFieldRow {
    const char* label;
    const char* edit;
    const char* initial;
    bool editable;
};

// Top to bottom; each label sits 4 pixels below the top of its edit.
constexpr TFieldRow kRows[] = {
    {"Name :", "Name", "", false},        {"Size :", "Size", "?", false},
    {"Width/Height :", "WH", "", false},  {"Max/Used Colors :", "Edit3", "?/?", false},
    {"Pages :", "NumPages", "", false},   {"Page Disp X :", "DispX", "", true},
    {"Page Disp Y :", "DispY", "", true},
};

constexpr int kEditLeft = 120;
constexpr int kFirstEditTop = 16;
constexpr int kRowPitch = 32;
constexpr int kEditWidth = 145;
constexpr int kEditHeight = 21;
constexpr int kLabelLeft = 16;

}  // namespace

TInfoForm::TInfoForm(QWidget* parent) : TFixedDialog(parent, QStringLiteral("Velmora - Image information"), 296, 311) {
    setObjectName(QStringLiteral("InfoForm"));

    // A lowered outer and a raised inner bevel: an etched frame.
    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(8, 8, 281, 249);
    Panel1->setFrameStyle(QFrame::Box | QFrame::Sunken);

    QLineEdit** edits[] = {&Name, &Size, &WH, &Edit3, &NumPages, &DispX, &DispY};
    for (int i = 0; i < 7; ++i) {
        const TFieldRow& row = kRows[i];
        const int top = kFirstEditTop + i * kRowPitch;

        QLabel* label = new QLabel(QString::fromLatin1(row.label), Panel1);
        label->setObjectName(QStringLiteral("Label%1").arg(i + 1));
        label->move(kLabelLeft, top + 4);
        label->adjustSize();
        Label[i] = label;

        QLineEdit* edit = new QLineEdit(QString::fromLatin1(row.initial), Panel1);
        edit->setObjectName(QString::fromLatin1(row.edit));
        edit->setGeometry(kEditLeft, top, kEditWidth, kEditHeight);
        edit->setReadOnly(!row.editable);
        edit->setEnabled(row.editable);
        *edits[i] = edit;
    }

    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(216, 272, 75, 25);
    Button1->setDefault(true);
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(Button1); });

    Button2 = new QPushButton(QStringLiteral("Change"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setGeometry(128, 272, 75, 25);
    Button2->setEnabled(false);
    Button2->setAutoDefault(false);

    // OK, then the panel's fields top to bottom, then "Change".
    QWidget* order[] = {Button1, Name, Size, WH, Edit3, NumPages, DispX, DispY, Button2};
    for (std::size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);
    SetInitialFocus(Button1);
}

void TInfoForm::Button1Click(QObject*) {
    Guarded(this, [this] { accept(); });
}

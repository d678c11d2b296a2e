// The settings dialog: five settings of the store shown in controls, each
// control's state the setting of its name; OK writes the five keys.
#include "settings/PropFrm.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "settings/Settings.h"

namespace {

TSettingsReport& Report() {
    static TSettingsReport report;
    return report;
}

const char* const kWorkspaceColorNames[kWorkspaceColorCount] = {"Gray", "Black", "White", "Red", "Green", "Blue"};

template <typename Widget>
Widget* Place(Widget* widget, const char* name, int left, int top, int width, int height) {
    widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(left, top, width, height);
    return widget;
}

}  // namespace

TPropertiesForm::TPropertiesForm(QWidget* parent)
    : TFixedDialog(parent, QStringLiteral("Velmora properties"), 362, 281) {
    setObjectName(QStringLiteral("PropertiesForm"));
    CreateControls();
    FormCreate();
}

TPropertiesForm::~TPropertiesForm() { FormDestroy(); }

void TPropertiesForm::CreateControls() {
    // The panel's frame: a lowered outer and a raised inner bevel, i.e. an etched line.
    Panel1 = Place(new QFrame(this), "Panel1", 8, 8, 345, 225);
    Panel1->setFrameStyle(QFrame::Box | QFrame::Sunken);

    Transparent = Place(new QCheckBox(QStringLiteral("Transparent"), Panel1), "Transparent", 24, 16, 89, 17);

    WorkspaceColor = Place(new QGroupBox(QStringLiteral("Workspace color"), Panel1), "WorkspaceColor", 16, 40, 97, 137);
    WorkspaceColorItems = new QButtonGroup(this);
    WorkspaceColorItems->setObjectName(QStringLiteral("WorkspaceColorItems"));
    WorkspaceColorItems->setExclusive(true);
    // The items share the group's room below its caption evenly.
    constexpr int kItemsTop = 17;
    constexpr int kItemPitch = (137 - kItemsTop - 4) / kWorkspaceColorCount;
    for (int i = 0; i < kWorkspaceColorCount; ++i) {
        auto* item = new QRadioButton(QString::fromLatin1(kWorkspaceColorNames[i]), WorkspaceColor);
        item->setObjectName(QString::fromLatin1(kWorkspaceColorNames[i]));
        item->setGeometry(8, kItemsTop + i * kItemPitch, 81, 17);
        WorkspaceColorItems->addButton(item, i);
        WorkspaceColorItem[i] = item;
    }

    GroupBox2 = Place(new QGroupBox(QStringLiteral("Export"), Panel1), "GroupBox2", 128, 16, 201, 97);
    WriteDisp =
        Place(new QCheckBox(QStringLiteral("Generate txt file with disp"), GroupBox2), "WriteDisp", 16, 24, 177, 17);
    AllPagesinOne =
        Place(new QCheckBox(QStringLiteral("All pages in one"), GroupBox2), "AllPagesinOne", 16, 48, 177, 17);
    CheckBox1 =
        Place(new QCheckBox(QStringLiteral("Change transparent color"), GroupBox2), "CheckBox1", 16, 72, 177, 17);
    CheckBox1->setEnabled(false);

    Label1 = Place(new QLabel(QStringLiteral("JA2 path"), Panel1), "Label1", 24, 200, 42, 13);
    JA2Path = Place(new QLineEdit(Panel1), "JA2Path", 88, 192, 241, 21);

    GroupBox1 = Place(new QGroupBox(QStringLiteral("Associate file extention with Velmora"), this), "GroupBox1", 136,
                      136, 201, 49);
    CheckBox2 = Place(new QCheckBox(QStringLiteral("STI"), GroupBox1), "CheckBox2", 16, 24, 49, 17);
    CheckBox3 = Place(new QCheckBox(QStringLiteral("SLF"), GroupBox1), "CheckBox3", 80, 24, 49, 17);
    CheckBox4 = Place(new QCheckBox(QStringLiteral("EDT"), GroupBox1), "CheckBox4", 144, 24, 49, 17);
    // The group lies over the panel's lower right, below "Export".
    GroupBox1->setEnabled(false);

    OkBut = Place(new QPushButton(QStringLiteral("OK"), this), "OkBut", 280, 248, 75, 25);
    OkBut->setDefault(true);
    CanselBut = Place(new QPushButton(QStringLiteral("Cancel"), this), "CanselBut", 192, 248, 75, 25);
    CanselBut->setEnabled(false);
    CanselBut->setAutoDefault(false);

    // Tab order: OK first, then the panel's controls in their order.
    QWidget* order[] = {OkBut,
                        Transparent,
                        WorkspaceColorItem[0],
                        WorkspaceColorItem[1],
                        WorkspaceColorItem[2],
                        WorkspaceColorItem[3],
                        WorkspaceColorItem[4],
                        WorkspaceColorItem[5],
                        WriteDisp,
                        AllPagesinOne,
                        CheckBox1,
                        JA2Path,
                        CheckBox2,
                        CheckBox3,
                        CheckBox4,
                        CanselBut};
    for (std::size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);
    SetInitialFocus(OkBut);

    // The controls start with Transparent ticked and item 0 selected.
    Transparent->setChecked(true);
    WorkspaceColorItem[0]->setChecked(true);

    // Each setting is the state of the control of the same name.
    connect(Transparent, &QCheckBox::toggled, this, [](bool on) { Settings().Transparent = on; });
    connect(AllPagesinOne, &QCheckBox::toggled, this, [](bool on) { Settings().AllPagesinOne = on; });
    connect(WriteDisp, &QCheckBox::toggled, this, [](bool on) { Settings().WriteDisp = on; });
    connect(JA2Path, &QLineEdit::textChanged, this,
            [](const QString& text) { Settings().JA2Path = text.toStdString(); });
    connect(WorkspaceColorItems, &QButtonGroup::idToggled, this, [](int id, bool on) {
        if (on) Settings().WorkspaceColor = id;
    });
    connect(OkBut, &QPushButton::clicked, this, [this] { OkButClick(OkBut); });
}

int TPropertiesForm::WorkspaceColorIndex() const { return WorkspaceColorItems->checkedId(); }

void TPropertiesForm::SetWorkspaceColorIndex(int index) {
    if (index >= 0 && index < kWorkspaceColorCount) WorkspaceColorItem[index]->setChecked(true);
}

void TPropertiesForm::FormCreate() {
    // Runs while the dialog is being made, before anything is on screen: the
    // controls take the store's values, and the store those of the controls.
    const TSettings settings = Settings();
    Transparent->setChecked(settings.Transparent);
    AllPagesinOne->setChecked(settings.AllPagesinOne);
    WriteDisp->setChecked(settings.WriteDisp);
    JA2Path->setText(QString::fromStdString(settings.JA2Path));
    const int colour =
        settings.WorkspaceColor < 0 || settings.WorkspaceColor >= kWorkspaceColorCount ? 0 : settings.WorkspaceColor;
    SetWorkspaceColorIndex(colour);
    Settings() = settings;
    Settings().WorkspaceColor = colour;
}

void TPropertiesForm::OkButClick(QObject*) {
    const int colour = WorkspaceColorIndex();
    Settings().WorkspaceColor = colour < 0 ? 0 : colour;
    const TResult written = WriteDialogSettings();
    if (!written.Ok()) ReportSettingsFailure(this, written);
    // OK is the only way out of the dialog, so it closes after a failed write
    // too (once the error has been shown): the settings chosen stay in
    // effect for the run, and the user is not trapped by a file that cannot
    // be written.
    accept();
}

void TPropertiesForm::FormDestroy() {}

void SetSettingsReport(TSettingsReport report) { Report() = std::move(report); }

void ReportSettingsFailure(QWidget* parent, const TResult& result) {
    if (result.Ok()) return;
    if (Report()) Report()(parent, QString::fromStdString(result.detail));
}

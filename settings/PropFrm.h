// The settings dialog: it shows and edits the settings store's five
// settings of the dialog, and OK writes them.
#pragma once

#include <QDialog>
#include <QString>
#include <functional>
#include <string>

#include "formats/Results.h"
#include "settings/FixedDialog.h"

class QButtonGroup;
class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class TPropertiesForm : public TFixedDialog {
    Q_OBJECT
public:
    explicit TPropertiesForm(QWidget* parent = nullptr);  // lays out the dialog, then FormCreate
    ~TPropertiesForm() override;                          // FormDestroy

    void FormCreate();  // shows the settings of the store in the controls
    void OkButClick(QObject* sender);
    void FormDestroy();

    // The index of the selected item of the radio group WorkspaceColor (-1: none).
    int WorkspaceColorIndex() const;
    void SetWorkspaceColorIndex(int index);

    // The controls (objectName = member name).
    QFrame* Panel1 = nullptr;
    QCheckBox* Transparent = nullptr;
    QGroupBox* WorkspaceColor = nullptr;  // the radio group
    QButtonGroup* WorkspaceColorItems = nullptr;
    QRadioButton* WorkspaceColorItem[6] = {};
    QGroupBox* GroupBox2 = nullptr;
    QCheckBox* WriteDisp = nullptr;
    QCheckBox* AllPagesinOne = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* JA2Path = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QCheckBox* CheckBox2 = nullptr;
    QCheckBox* CheckBox3 = nullptr;
    QCheckBox* CheckBox4 = nullptr;
    QPushButton* OkBut = nullptr;
    QPushButton* CanselBut = nullptr;

private:
    void CreateControls();
};

// How the program shows a failure of the settings file (the parent window
// and the message); the windows install it (app/Ui.cpp).
using TSettingsReport = std::function<void(QWidget* parent, const QString& message)>;
void SetSettingsReport(TSettingsReport report);
void ReportSettingsFailure(QWidget* parent, const TResult& result);

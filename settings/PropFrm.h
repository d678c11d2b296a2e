// The settings dialog and the settings file.
#pragma once

#include <QDialog>
#include <string>

#include "app/FixedDialog.h"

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

    void FormCreate();  // reads the settings file into Settings() and the controls
    void OkButClick(QObject* sender);
    void FormDestroy();  // writes the remembered folder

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

// The remembered folder: key "Path" of section "Main", the current folder as default.
std::string ReadRememberedFolder();

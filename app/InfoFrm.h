// The information dialog: the current page's details.
#pragma once

#include <QDialog>

#include "settings/FixedDialog.h"

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

class TInfoForm : public TFixedDialog {
    Q_OBJECT
public:
    explicit TInfoForm(QWidget* parent = nullptr);
    void Button1Click(QObject* sender);

    // The fields (objectName = member name).
    QLineEdit* Name = nullptr;
    QLineEdit* Size = nullptr;
    QLineEdit* WH = nullptr;
    QLineEdit* Edit3 = nullptr;
    QLineEdit* NumPages = nullptr;
    QLineEdit* DispX = nullptr;
    QLineEdit* DispY = nullptr;

    QFrame* Panel1 = nullptr;
    QLabel* Label[7] = {};           // Label1 .. Label7
    QPushButton* Button1 = nullptr;  // "OK"
    QPushButton* Button2 = nullptr;  // "Change", disabled
};

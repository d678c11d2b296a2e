// The About dialog.
#pragma once

#include <QDialog>
#include <QImage>

#include "settings/FixedDialog.h"

class QFrame;
class QLabel;
class QPushButton;

class TAboutForm : public TFixedDialog {
    Q_OBJECT
public:
    explicit TAboutForm(QWidget* parent = nullptr);
    void ButtonClick(QObject* sender);

    // The controls (objectName = member name).
    QFrame* Panel1 = nullptr;       // black, holds Image
    QLabel* Image = nullptr;        // the picture
    QFrame* Bevel1 = nullptr;       // frames the two labels
    QLabel* Label4 = nullptr;       // the program's name
    QLabel* Label5 = nullptr;       // its version
    QPushButton* Button = nullptr;  // "OK"
};

// The dialog's picture: 76 x 76, 24 bits per pixel, a cut gem on black.
QImage AboutPicture();

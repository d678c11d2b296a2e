// Picture > Soldier Colours...: chooses the game's colour sets (a ja2pal.dat
// and one set, or none, for each of its ranges) or a whole palette file (a
// .col as the game uses, or .act, .gpl, .pal) for the image on screen. OK
// takes the choice, Turn Off goes back to the image's own palette, Cancel
// changes nothing. The file dialogs go through the Ui() seam.
#pragma once

#include <QDialog>
#include <QString>
#include <vector>

#include "app/SoldierColours.h"

class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollArea;

class TSoldierColoursForm : public QDialog {
    Q_OBJECT
public:
    // The result of Turn Off (OK is QDialog::Accepted, Cancel Rejected).
    static constexpr int kTurnOff = 2;

    explicit TSoldierColoursForm(QWidget* parent = nullptr);
    // Shows `choice` (the one in use, or the last one): its files, its sets
    // picked; `on` says whether it is in use.
    void Show(const TColourChoice& choice, bool on);
    // What the controls choose.
    TColourChoice Choice() const;
    // Reads the sets file named in SetsFile and lists its ranges and sets,
    // keeping the names picked where the new file has them.
    void ReadSets();

    QRadioButton* SetsButton = nullptr;
    QLineEdit* SetsFile = nullptr;
    QPushButton* SetsBrowse = nullptr;
    QLabel* SetsProblem = nullptr;  // why the sets file cannot be read
    // One a range: its label and its sets, "(none)" first.
    std::vector<QLabel*> RangeLabels;
    std::vector<QComboBox*> RangeSets;
    // The ranges' rows: at most a dozen in view, the rest scrolled to.
    QScrollArea* RangesView = nullptr;
    QRadioButton* WholeButton = nullptr;
    QLineEdit* WholeFile = nullptr;
    QPushButton* WholeBrowse = nullptr;
    QPushButton* OkButton = nullptr;
    QPushButton* TurnOffButton = nullptr;
    QPushButton* CancelButton = nullptr;

private:
    // The choices of `picked` that the new ranges can show.
    void ListRanges(const TColourSets& sets, const std::vector<std::string>& picked);
    // Sizes RangesView to its rows, or to the first kRangesInView of them.
    void FitRanges();
    void Browse(QLineEdit* edit, const QString& filter);
    QGridLayout* ranges_ = nullptr;
    QString readFile_;  // the sets file whose ranges are listed
};

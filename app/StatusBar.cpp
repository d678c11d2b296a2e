// The main window's status bar: its widgets, its text and check's findings.
#include "app/StatusBar.h"

#include <QLabel>
#include <QMainWindow>
#include <QStatusBar>
#include <QStringList>

#include "app/Picture.h"
#include "app/PictureFile.h"
#include "formats/Check.h"
#include "formats/Sti.h"
#include "formats/StiPixels.h"

namespace {

const QString kSeparator = QStringLiteral("    ");

// Rounds half up to a whole percent, since the cast to int cuts the fraction off: 0.336 becomes
// 33.6, plus 0.5 is 34.1, shown as 34%.
QString Percent(double scale) { return QString::number(int(scale * 100 + 0.5)) + QLatin1Char('%'); }

}  // namespace

TStatusBar::TStatusBar(QMainWindow& window) : window_(window) {
    bar_ = new QStatusBar(&window);
    bar_->setObjectName(QStringLiteral("StatusBar"));
    bar_->setSizeGripEnabled(false);
    bar_->setFocusPolicy(Qt::NoFocus);
    line_ = new QLabel(bar_);
    line_->setObjectName(QStringLiteral("StatusLine"));
    line_->setFocusPolicy(Qt::NoFocus);
    // However long its text, the status line never widens the window: the
    // text is cut at the window's edge. It takes the width its text needs
    // first; check's problems beside it get what is left, so they never cut
    // the pixel, page and zoom short.
    // (A minimum of 0 would mean "unset", and the layout would take the
    // whole text's width as the least the window may have.)
    line_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    line_->setMinimumWidth(1);
    bar_->addWidget(line_, 0);
    check_ = new QLabel(bar_);
    check_->setObjectName(QStringLiteral("StatusCheck"));
    check_->setFocusPolicy(Qt::NoFocus);
    // Ignored keeps the width of the findings' text out of what the layout asks for, so a minimum
    // of 0 does no harm here. The stretch of 1 given below hands this label the space the status
    // line leaves; text cut off there can still be read in the tooltip.
    check_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    check_->setMinimumWidth(0);
    check_->hide();
    bar_->addWidget(check_, 1);
    window.setStatusBar(bar_);
    bar_->hide();
}

// Defined here because the header only forward-declares TLibraryCheck, and destroying the
// unique_ptr needs the complete type.
TStatusBar::~TStatusBar() = default;

void TStatusBar::SetVisible(bool on) { bar_->setVisible(on); }

// Asks relative to the window, so the answer is already true before the window itself is shown;
// plain isVisible() would be false then, and Show would drop its text.
bool TStatusBar::Visible() const { return bar_->isVisibleTo(&window_); }

QString TStatusBar::Text(const TStatusFacts& facts) {
    if (facts.failed != rc::kOk)
        return QString::fromStdString(ResultMessage(facts.failed)) +
               QStringLiteral(" (%1)").arg(ExitStatus(facts.failed));
    if (!facts.picture) return QString();
    const TBitmap& bitmap = facts.picture->Bitmap();
    if (!facts.picture->HasPicture() || bitmap.Empty()) return QString();

    QStringList parts;
    const TSti* sti = facts.sti;
    // Null for no image and for a page number out of range, including the default -1; the code
    // below then describes the whole bitmap instead.
    const TStiRecord* page =
        sti && facts.page >= 0 && facts.page < sti->Pages().Count() ? sti->Page(facts.page) : nullptr;
    const QPoint at = facts.pointer;
    // The default pointer of -1, -1 fails this test, so the line then leaves out place, index and
    // colour.
    if (at.x() >= 0 && at.y() >= 0 && at.x() < bitmap.Width() && at.y() < bitmap.Height()) {
        const std::uint32_t colour = bitmap.Pixel(at.x(), at.y());
        QString where;
        if (page) {
            // The pointer is in bitmap pixels: with the page at 10, 20, a pointer at 15, 50 is
            // shown as 5, 30. Beside the page the place can be negative.
            const QPoint inPage = at - facts.pageAt;
            where = QStringLiteral("%1, %2").arg(inPage.x()).arg(inPage.y());
            const int index = PagePixelIndex(*sti, facts.page, inPage.x(), inPage.y());
            if (index >= 0) where += QStringLiteral("  index %1").arg(index);
        } else {
            where = QStringLiteral("%1, %2").arg(at.x()).arg(at.y());
            // A palette PNG names its indices as a page does.
            const int index = facts.file ? facts.file->IndexAt(at.x(), at.y()) : -1;
            if (index >= 0) where += QStringLiteral("  index %1").arg(index);
        }
        // Red is in the colour's low byte: 0x123456 gives RGB 86, 52, 18.
        parts
            << where
            << QStringLiteral("RGB %1, %2, %3").arg(colour & 0xFF).arg((colour >> 8) & 0xFF).arg((colour >> 16) & 0xFF);
    }
    if (page && !facts.direction.isEmpty()) parts << facts.direction;
    if (page) {
        parts << QStringLiteral("page %1/%2: %3 x %4, offsets %5, %6")
                     .arg(facts.page + 1)
                     .arg(sti->Pages().Count())
                     .arg(page->Width)
                     .arg(page->Height)
                     .arg(page->OffsetX)
                     .arg(page->OffsetY);
    } else {
        parts << QStringLiteral("%1 x %2").arg(bitmap.Width()).arg(bitmap.Height());
    }
    parts << (facts.picture->Fit() ? QStringLiteral("fit ") : QStringLiteral("zoom ")) +
                 Percent(facts.picture->Scale());
    return parts.join(kSeparator);
}

void TStatusBar::Show(const QString& text) {
    // While the bar is hidden nothing is kept and no check is run, and SetVisible does not make up
    // for it: the text has to be passed again once the bar shows.
    if (!Visible()) return;
    line_->setText(text);
    UpdateCheck();
}

// Only notes the names; the check runs at the next Show, so call this before Show for findings
// that match the text.
void TStatusBar::SetChecked(const std::string& name, const std::string& library) {
    checkName_ = name;
    checkLibrary_ = library;
}

void TStatusBar::ForgetLibrary() {
    libraryCheck_.reset();
    // Without this, UpdateCheck would see unchanged names and return before it built a new library
    // check.
    checked_ = false;
}

void TStatusBar::UpdateCheck() {
    // The same name and library keep the findings already shown, so repeated calls of Show for one
    // file cost no further check.
    if (checked_ && checkedName_ == checkName_ && checkedLibrary_ == checkLibrary_) return;
    checked_ = true;
    checkedName_ = checkName_;
    checkedLibrary_ = checkLibrary_;
    TFindings findings;
    if (!checkName_.empty() && checkLibrary_.empty()) {
        findings = CheckPath(checkName_);
    } else if (!checkName_.empty()) {
        // One library check serves all entries of its library; it is built anew only when the
        // library changes or ForgetLibrary dropped it.
        if (!libraryCheck_ || libraryCheck_->Library() != checkLibrary_)
            libraryCheck_ = std::make_unique<TLibraryCheck>(checkLibrary_);
        findings = libraryCheck_->Entry(checkName_);
    }
    QStringList lines;
    for (const TFinding& f : findings)
        lines << QString::fromLatin1(SeverityWord(f.severity)) + QStringLiteral(": ") + QString::fromStdString(f.text);
    check_->setText(lines.join(kSeparator));
    check_->setToolTip(lines.join(QLatin1Char('\n')));
    // With no name or no findings the label is emptied and hidden, so nothing of the previous file
    // stays.
    check_->setVisible(!lines.isEmpty());
}

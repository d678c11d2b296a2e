// The palette window and its grid.
#include "app/PaletteFrm.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace {

constexpr int kEntries = TPaletteGrid::kSide * TPaletteGrid::kSide;
const QString kNoPalette = QStringLiteral("This picture has no palette");

// Each entry takes three bytes, so entry 12 is read from bytes 36 to 38. The index is not checked
// here; callers keep it within 0 to 255.
QColor EntryColour(const std::array<std::uint8_t, 768>& palette, int index) {
    const std::size_t at = std::size_t(index) * 3;
    return QColor(palette[at], palette[at + 1], palette[at + 2]);
}

}  // namespace

TPaletteGrid::TPaletteGrid(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("PaletteGrid"));
    // 16 cells of 16 pixels plus one, 257 in all: an outline is drawn one pixel past its cell, and
    // the last column and row need that pixel.
    setFixedSize(kCell * kSide + 1, kCell * kSide + 1);
    // Without tracking, moves would arrive only while a button is held and hovering would go
    // unnoticed.
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
}

void TPaletteGrid::SetPalette(const std::array<std::uint8_t, 768>* palette) {
    // The bytes are copied, so the caller's array need not outlive the call. Null only clears the
    // flag and leaves the old bytes in place.
    hasPalette_ = palette != nullptr;
    if (palette) palette_ = *palette;
    update();
}

void TPaletteGrid::SetMarked(int index) {
    // Anything out of range becomes -1, so painting can use a mark of 0 or more without checking
    // it again.
    if (index < -1 || index >= kEntries) index = -1;
    if (marked_ == index) return;
    marked_ = index;
    update();
}

QColor TPaletteGrid::Colour(int index) const {
    if (index < 0 || index >= kEntries) return QColor();
    return EntryColour(palette_, index);
}

int TPaletteGrid::EntryAt(QPoint at) {
    // Tested before dividing, because -5 / 16 is 0 and would count as the first column. The point
    // (40, 20) gives column 2, row 1, entry 18.
    if (at.x() < 0 || at.y() < 0) return -1;
    const int column = at.x() / kCell;
    const int row = at.y() / kCell;
    if (column >= kSide || row >= kSide) return -1;
    return row * kSide + column;
}

void TPaletteGrid::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Window));
    if (!hasPalette_) return;
    for (int i = 0; i < kEntries; ++i) {
        const QRect cell((i % kSide) * kCell, (i / kSide) * kCell, kCell, kCell);
        // Leaving out the left and top pixel lines keeps a thin gap between neighbouring colours.
        p.fillRect(cell.adjusted(1, 1, 0, 0), EntryColour(palette_, i));
    }
    // Entry 0, the see-through colour: a diagonal across its cell.
    const QColor base = EntryColour(palette_, 0);
    p.setPen(QPen(base.lightness() < 128 ? Qt::white : Qt::black, 1));
    p.drawLine(QPoint(1, kCell), QPoint(kCell, 1));
    if (marked_ >= 0) {
        const QRect cell((marked_ % kSide) * kCell, (marked_ / kSide) * kCell, kCell, kCell);
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(Qt::NoBrush);
        // Black outside and white just inside, so that the outline shows on dark and light entries
        // alike.
        p.drawRect(cell);
        p.setPen(QPen(Qt::white, 1));
        p.drawRect(cell.adjusted(1, 1, -1, -1));
    }
}

void TPaletteGrid::mouseMoveEvent(QMouseEvent* event) {
    const int index = EntryAt(event->position().toPoint());
    if (index == hovered_) return;
    hovered_ = index;
    emit HoverChanged(index);
}

void TPaletteGrid::leaveEvent(QEvent*) {
    if (hovered_ == -1) return;
    hovered_ = -1;
    emit HoverChanged(-1);
}

TPaletteForm::TPaletteForm(QWidget* parent) : QWidget(parent, Qt::Tool) {
    setObjectName(QStringLiteral("PaletteForm"));
    setWindowTitle(QStringLiteral("Palette"));
    setFocusPolicy(Qt::NoFocus);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    // The window follows its contents as the text below the grid changes length, and cannot be
    // resized by hand.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    Grid = new TPaletteGrid(this);
    layout->addWidget(Grid);
    EntryLine = new QLabel(this);
    EntryLine->setObjectName(QStringLiteral("EntryLine"));
    EntryLine->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(EntryLine);
    connect(Grid, &TPaletteGrid::HoverChanged, this, [this](int index) { ShowEntry(index); });
    ShowEntry(-1);
}

void TPaletteForm::SetPalette(const std::array<std::uint8_t, 768>* palette) {
    Grid->SetPalette(palette);
    // The pointer may rest on an entry while the picture changes, so its text is renewed with the
    // new colours.
    ShowEntry(Grid->Hovered());
}

void TPaletteForm::SetMarked(int index) {
    Grid->SetMarked(index);
    // A hovered entry keeps the line; the outlined one is named only when there is none.
    if (Grid->Hovered() < 0) ShowEntry(-1);
}

QString TPaletteForm::EntryText(int index) const {
    if (!Grid->HasPalette()) return kNoPalette;
    if (index < 0 || index >= kEntries) return QString();
    const QColor c = Grid->Colour(index);
    return QStringLiteral("index %1: %2, %3, %4%5")
        .arg(index)
        .arg(c.red())
        .arg(c.green())
        .arg(c.blue())
        .arg(index == 0 ? QStringLiteral(" (see-through)") : QString());
}

void TPaletteForm::ShowEntry(int index) {
    // Without a hovered entry the line names the outlined one.
    EntryLine->setText(EntryText(index >= 0 ? index : Grid->Marked()));
}

void TPaletteForm::keyPressEvent(QKeyEvent* event) {
    if (QWidget* main = parentWidget()) {
        // A tool window is a window of its own, so Qt would not pass an unserved key on to the
        // parent. sendEvent returns after delivery, so a copy on the stack suffices.
        QKeyEvent copy(event->type(), event->key(), event->modifiers(), event->text(), event->isAutoRepeat(),
                       static_cast<ushort>(event->count()));
        QApplication::sendEvent(main, &copy);
        return;
    }
    QWidget::keyPressEvent(event);
}

void TPaletteForm::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Sent for a hide() from code as well as for the window's own close button.
    emit Closed();
}

// The broken-picture mark and the widget that shows it with its reason.
#include "app/BrokenMark.h"

#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <algorithm>

namespace {
// The mark's side at most, and the room around the text.
constexpr int kMostMarkSide = 128;
// Used both as the inset on all four sides and as the gap between mark and text.
constexpr int kMargin = 8;
}  // namespace

void DrawBrokenMark(QPainter& p, const QRect& box) {
    const int side = std::min(box.width(), box.height()) / 2;
    const QRect r(box.center().x() - side / 2, box.center().y() - side / 2, side, side);
    // Callers get their own pen, brush and render hints back; paintEvent goes on to draw text with
    // this painter.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x80, 0x80, 0x80), 2));
    p.setBrush(QColor(0xF4, 0xF4, 0xF4));
    p.drawRect(r);
    QPainterPath crack;
    crack.moveTo(r.left() + side * 0.55, r.top());
    crack.lineTo(r.left() + side * 0.40, r.top() + side * 0.35);
    crack.lineTo(r.left() + side * 0.62, r.top() + side * 0.55);
    crack.lineTo(r.left() + side * 0.45, r.bottom());
    p.setPen(QPen(QColor(0xC0, 0x20, 0x20), 3));
    // The brush still set fills the open path too, unseen because it matches the square's fill.
    p.drawPath(crack);
    p.restore();
}

TBrokenMark::TBrokenMark(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("BrokenPicture"));
    // Qt fills the background before paintEvent runs, so that method draws only mark and text.
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
}

void TBrokenMark::SetText(const QString& text) {
    text_ = text;
    setToolTip(text);
    update();
}

void TBrokenMark::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect area = rect().adjusted(kMargin, kMargin, -kMargin, -kMargin);
    if (area.isEmpty()) return;
    // The text's height at the area's width, then the mark above it.
    const QRect text = p.fontMetrics().boundingRect(area, Qt::AlignHCenter | Qt::TextWordWrap, text_);
    // DrawBrokenMark halves the box, hence the doubled limit: an area 400 high with text 32 high
    // gives 360, cut to 256, and a mark of 128 if the width allows.
    const int markSide = std::clamp(area.height() - text.height() - kMargin, 0, kMostMarkSide * 2);
    // Centres mark, gap and text as one block; text too tall starts at the area's top.
    const int top = area.top() + std::max(0, (area.height() - markSide - kMargin - text.height()) / 2);
    DrawBrokenMark(p, QRect(area.left(), top, area.width(), markSide));
    p.setPen(palette().windowText().color());
    p.drawText(QRect(area.left(), top + markSide + kMargin, area.width(), text.height()),
               Qt::AlignHCenter | Qt::TextWordWrap, text_);
}

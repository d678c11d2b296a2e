// The broken-picture mark.
#include "app/BrokenMark.h"

#include <QColor>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QRect>
#include <algorithm>

void DrawBrokenMark(QPainter& p, const QRect& box) {
    const int side = std::min(box.width(), box.height()) / 2;
    const QRect r(box.center().x() - side / 2, box.center().y() - side / 2, side, side);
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
    p.drawPath(crack);
    p.restore();
}

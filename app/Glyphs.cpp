// The tool bar's glyphs and the two mouse cursors. They are drawn with
// QPainter at start-up rather than kept as image files, so that the program
// carries no resources of its own for them.
#include "app/Glyphs.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

namespace {

// Paints small pictures in memory and hands them out as pixmaps and cursors. ToolGlyph starts from
// a transparent image for each call and lets DrawGlyph pick the shapes by index, with Sheet and
// Arrow as shared parts. CustomCursor builds its two cursors once and hands out copies, while
// SetScreenCursor records the chosen number in g_screenCursor and installs the matching cursor for
// the whole application. Pixmaps need a running QGuiApplication, so nothing here may be called
// before it exists.
constexpr int kGlyphSize = 16;
constexpr int kCursorSize = 32;

// Holds only kArrow or kHand, because SetScreenCursor maps other numbers to the arrow before
// storing. Until its first call this reads kArrow although no override cursor is installed yet.
int g_screenCursor = cursor::kArrow;

// --- the tool bar's glyphs -------------------------------------------------

void Sheet(QPainter& p, const QRectF& r) {
    // A sheet of paper with a folded corner.
    QPainterPath path;
    const qreal fold = 3;
    // Callers pass edges on half pixels: a pen 1 wide centred on 1.5 covers pixel 1 exactly,
    // whereas a whole number would smear the antialiased line over two pixels.
    path.moveTo(r.left(), r.top());
    path.lineTo(r.right() - fold, r.top());
    path.lineTo(r.right(), r.top() + fold);
    path.lineTo(r.right(), r.bottom());
    path.lineTo(r.left(), r.bottom());
    path.closeSubpath();
    p.setPen(QPen(QColor(70, 70, 70), 1));
    p.setBrush(Qt::white);
    p.drawPath(path);
    // These two strokes and the slanted edge of the outline close the triangle of the fold.
    p.drawLine(QPointF(r.right() - fold, r.top()), QPointF(r.right() - fold, r.top() + fold));
    p.drawLine(QPointF(r.right() - fold, r.top() + fold), QPointF(r.right(), r.top() + fold));
}

// The base lies `size` behind the tip and reaches `size` above and below it: tip (15.5, 10.5),
// size 4.5, pointing right, gives a base at x = 11 from y = 6 to 15. The painter keeps this pen
// and brush afterwards, as it does after Sheet.
void Arrow(QPainter& p, const QPointF& tip, qreal size, bool right, const QColor& fill) {
    // A solid arrow head pointing left or right.
    const qreal d = right ? -size : size;
    QPolygonF head;
    head << tip << QPointF(tip.x() + d, tip.y() - size) << QPointF(tip.x() + d, tip.y() + size);
    p.setPen(QPen(fill.darker(160), 1));
    p.setBrush(fill);
    p.drawPolygon(head);
}

// Coordinates are pixels of the 16 x 16 image. Later shapes cover earlier ones, so the order of
// the calls within a case matters.
void DrawGlyph(QPainter& p, int index) {
    const QColor green(40, 150, 40);
    const QColor blue(40, 90, 190);
    switch (index) {
        case glyph::kOpen: {  // Open: a folder
            p.setPen(QPen(QColor(140, 100, 20), 1));
            p.setBrush(QColor(240, 200, 80));
            QPainterPath back;
            back.moveTo(1.5, 3.5);
            back.lineTo(6.5, 3.5);
            back.lineTo(7.5, 5.5);
            back.lineTo(13.5, 5.5);
            back.lineTo(13.5, 13.5);
            back.lineTo(1.5, 13.5);
            back.closeSubpath();
            p.drawPath(back);
            p.setBrush(QColor(250, 225, 120));
            QPolygonF flap;
            // The flap shares its bottom edge with the back, and its top edge is shifted 2 to the
            // right, which makes the folder look open.
            flap << QPointF(3.5, 7.5) << QPointF(15.5, 7.5) << QPointF(13.5, 13.5) << QPointF(1.5, 13.5);
            p.drawPolygon(flap);
            break;
        }
        case glyph::kSaveAs: {  // Save as: a floppy disk
            p.setPen(QPen(QColor(20, 40, 100), 1));
            p.setBrush(blue);
            p.drawRect(QRectF(1.5, 1.5, 13, 13));
            p.setBrush(Qt::white);
            p.drawRect(QRectF(4.5, 1.5, 7, 5));
            p.setBrush(QColor(200, 200, 200));
            p.drawRect(QRectF(4.5, 9.5, 7, 5));
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(20, 40, 100));
            p.drawRect(QRectF(9, 2.5, 1.5, 3));
            break;
        }
        case glyph::kPrevFile:  // Previous file: an arrow to the left
        case glyph::kNextFile:  // Next file: an arrow to the right
        {
            // The two outlines mirror each other about x = 8: each x of one is 16 minus that of
            // the other, so change both together.
            const bool right = index == glyph::kNextFile;
            p.setPen(QPen(green.darker(160), 1));
            p.setBrush(green);
            QPolygonF arrow;
            if (right)
                arrow << QPointF(1.5, 5.5) << QPointF(8.5, 5.5) << QPointF(8.5, 1.5) << QPointF(14.5, 8)
                      << QPointF(8.5, 14.5) << QPointF(8.5, 10.5) << QPointF(1.5, 10.5);
            else
                arrow << QPointF(14.5, 5.5) << QPointF(7.5, 5.5) << QPointF(7.5, 1.5) << QPointF(1.5, 8)
                      << QPointF(7.5, 14.5) << QPointF(7.5, 10.5) << QPointF(14.5, 10.5);
            p.drawPolygon(arrow);
            break;
        }
        case glyph::kPrevPage:  // Previous page: a sheet with an arrow to the left
        case glyph::kNextPage:  // Next page: a sheet with an arrow to the right
        {
            Sheet(p, QRectF(3.5, 0.5, 10, 14));
            // Set after Sheet, which leaves its own darker pen behind.
            p.setPen(QPen(QColor(150, 150, 150), 1));
            // Draws four lines of text, at y = 4.5, 7, 9.5 and 12.
            for (qreal y = 4.5; y < 13; y += 2.5) p.drawLine(QPointF(5.5, y), QPointF(11.5, y));
            if (index == glyph::kNextPage)
                Arrow(p, QPointF(15.5, 10.5), 4.5, true, blue);
            else
                Arrow(p, QPointF(0.5, 10.5), 4.5, false, blue);
            break;
        }
        case glyph::kAddIntoSti: {  // Add into STI: a sheet with a plus
            Sheet(p, QRectF(1.5, 0.5, 10, 14));
            p.setPen(Qt::NoPen);
            p.setBrush(green);
            // Without a pen the bars keep their exact size; both are centred on (11.25, 10.5), so
            // they cross evenly.
            p.drawRect(QRectF(10, 6, 2.5, 9));
            p.drawRect(QRectF(6.75, 9.25, 9, 2.5));
            break;
        }
        case glyph::kInformation: {  // Image information: an "i" in a circle
            p.setPen(QPen(blue.darker(150), 1));
            p.setBrush(blue);
            p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
            p.setPen(Qt::NoPen);
            p.setBrush(Qt::white);
            p.drawEllipse(QRectF(6.75, 3.5, 2.5, 2.5));
            p.drawRect(QRectF(6.9, 7, 2.2, 5.5));
            break;
        }
        case glyph::kCopy:  // Copy: two sheets
            Sheet(p, QRectF(1.5, 0.5, 8, 10));
            // Painted second, so its white fill hides the corner of the first sheet beneath it.
            Sheet(p, QRectF(6.5, 5.5, 8, 10));
            break;
        case glyph::kPaste: {  // Paste: a clipboard with a sheet
            p.setPen(QPen(QColor(100, 60, 20), 1));
            p.setBrush(QColor(190, 130, 60));
            p.drawRoundedRect(QRectF(1.5, 2.5, 11, 13), 1.5, 1.5);
            p.setPen(QPen(QColor(80, 80, 80), 1));
            p.setBrush(QColor(190, 190, 190));
            p.drawRect(QRectF(4.5, 1.5, 5, 3));
            Sheet(p, QRectF(7.5, 6.5, 8, 9));
            break;
        }
        case glyph::kDeleteFromSti: {  // Delete from STI: a red cross
            QPen pen(QColor(200, 30, 30), 3);
            // The round ends add half the pen width, 1.5, so the cross spans 2 to 14 and stays
            // inside the image.
            pen.setCapStyle(Qt::RoundCap);
            p.setPen(pen);
            p.drawLine(QPointF(3.5, 3.5), QPointF(12.5, 12.5));
            p.drawLine(QPointF(12.5, 3.5), QPointF(3.5, 12.5));
            break;
        }
        // An unknown index paints nothing, so ToolGlyph returns a fully transparent pixmap.
        default:
            break;
    }
}

// --- the two cursors --------------------------------------------------------

QPixmap ArrowCursorPixmap() {
    QImage image(kCursorSize, kCursorSize, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it must be cleared before painting.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);
    QPolygon arrow;
    // The tip is at (0, 0), the hot spot that CustomCursor passes; moving one means moving the
    // other.
    arrow << QPoint(0, 0) << QPoint(0, 16) << QPoint(4, 12) << QPoint(7, 18) << QPoint(9, 17) << QPoint(6, 11)
          << QPoint(11, 11);
    p.setPen(Qt::black);
    p.setBrush(Qt::white);
    p.drawPolygon(arrow);
    return QPixmap::fromImage(image);
}

QPixmap HandCursorPixmap() {
    // An open hand, drawn from the top-left corner where its hot spot is.
    QImage image(kCursorSize, kCursorSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    QPainterPath hand;
    hand.addRoundedRect(QRectF(3.5, 8.5, 13, 11), 3, 3);     // palm
    hand.addRoundedRect(QRectF(3.5, 2.5, 3, 10), 1.5, 1.5);  // fingers
    hand.addRoundedRect(QRectF(6.5, 0.5, 3, 11), 1.5, 1.5);
    hand.addRoundedRect(QRectF(9.5, 1.0, 3, 10.5), 1.5, 1.5);
    hand.addRoundedRect(QRectF(12.5, 3.0, 3, 9), 1.5, 1.5);
    QPainterPath thumb;
    thumb.addRoundedRect(QRectF(0, 0, 3, 8), 1.5, 1.5);
    QTransform turn;
    // QTransform applies the last call first: the upright thumb is turned about its top-left
    // corner, then moved to (1, 10). Its lower left corner (0, 8) lands near (6.1, 16.1), inside
    // the palm, so the shapes join.
    turn.translate(1.0, 10.0);
    turn.rotate(-40);
    hand.addPath(turn.map(thumb));
    // Must come before simplified(), which follows the fill rule. With the default odd-even rule
    // the overlaps of palm, fingers and thumb would become holes; with this one they merge into
    // one outline.
    hand.setFillRule(Qt::WindingFill);
    const QPainterPath outline = hand.simplified();
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::white);
    p.drawPath(outline);
    p.setPen(QPen(QColor(90, 90, 90), 1));
    // Merging removed the edges between the fingers, so they are drawn again where neighbours
    // touch.
    for (qreal x : {6.5, 9.5, 12.5}) p.drawLine(QPointF(x, 6), QPointF(x, 10.5));
    return QPixmap::fromImage(image);
}

}  // namespace

// --- the cursors and the glyphs ----------------------------------------------

int ScreenCursor() { return g_screenCursor; }

QCursor CustomCursor(int number) {
    // Function statics delay the pixmaps until the first call, when the application object exists;
    // at file scope they would be built before main.
    static const QCursor arrow(ArrowCursorPixmap(), 0, 0);
    static const QCursor hand(HandCursorPixmap(), 0, 0);
    return number == cursor::kHand ? hand : arrow;
}

void SetScreenCursor(int number) {
    g_screenCursor = number == cursor::kHand ? cursor::kHand : cursor::kArrow;
    const QCursor cursor = CustomCursor(g_screenCursor);
    // Override cursors form a stack. Replacing the top one keeps repeated calls from piling up
    // entries, each of which would need its own restore.
    if (QGuiApplication::overrideCursor())
        QGuiApplication::changeOverrideCursor(cursor);
    else
        QGuiApplication::setOverrideCursor(cursor);
}

QPixmap ToolGlyph(int index) {
    QImage image(kGlyphSize, kGlyphSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    DrawGlyph(p, index);
    // Ends painting before the image is converted.
    p.end();
    return QPixmap::fromImage(image);
}

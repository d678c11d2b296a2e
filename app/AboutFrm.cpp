// The About dialog: the program's picture, name and version, and OK.
#include "app/AboutFrm.h"

#include <QColor>
#include <QFrame>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPixmap>
#include <QPolygonF>
#include <QPushButton>
#include <QRadialGradient>

#include "app/Ui.h"

namespace {

constexpr int kPictureSize = 76;

// One facet of the gem: a polygon filled with a gradient between two shades.
void Facet(QPainter& p, const QPolygonF& shape, QColor from, QColor to) {
    const QRectF box = shape.boundingRect();
    QLinearGradient gradient(box.topLeft(), box.bottomRight());
    gradient.setColorAt(0, from);
    gradient.setColorAt(1, to);
    p.setBrush(gradient);
    p.drawPolygon(shape);
}

// A four-pointed glint centred at (x, y).
void Glint(QPainter& p, qreal x, qreal y, qreal r) {
    QPainterPath star;
    star.moveTo(x, y - r);
    star.quadTo(x, y, x + r, y);
    star.quadTo(x, y, x, y + r);
    star.quadTo(x, y, x - r, y);
    star.quadTo(x, y, x, y - r);
    p.fillPath(star, QColor(255, 255, 255));
}

}  // namespace

QImage AboutPicture() {
    QImage picture(kPictureSize, kPictureSize, QImage::Format_RGB888);
    picture.fill(Qt::black);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);

    // A soft violet glow behind the stone.
    QRadialGradient glow(QPointF(38, 40), 36);
    glow.setColorAt(0, QColor(70, 40, 120));
    glow.setColorAt(1, QColor(0, 0, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawEllipse(QPointF(38, 40), 36, 36);

    // A brilliant cut seen from the side: table and crown on top, the
    // pavilion narrowing to the point below.
    const QPointF tl(24, 14), tr(52, 14);  // table corners
    const QPointF gl(8, 30), gr(68, 30);   // girdle ends
    const QPointF cl(30, 30), cr(46, 30);  // crown facets meet the girdle
    const QPointF tip(38, 68);             // the pavilion's point
    p.setPen(QPen(QColor(20, 10, 40), 1));
    Facet(p, QPolygonF({tl, tr, cr, cl}), QColor(170, 240, 255), QColor(90, 190, 230));  // table
    Facet(p, QPolygonF({tl, cl, gl}), QColor(120, 210, 250), QColor(40, 120, 200));      // left crown
    Facet(p, QPolygonF({tr, gr, cr}), QColor(200, 250, 255), QColor(70, 160, 220));      // right crown
    Facet(p, QPolygonF({gl, cl, tip}), QColor(40, 110, 190), QColor(20, 40, 110));       // left pavilion
    Facet(p, QPolygonF({cl, cr, tip}), QColor(90, 170, 235), QColor(30, 70, 150));       // middle pavilion
    Facet(p, QPolygonF({cr, gr, tip}), QColor(60, 140, 215), QColor(15, 30, 90));        // right pavilion

    Glint(p, 30, 18, 6);
    Glint(p, 58, 52, 4);
    Glint(p, 14, 56, 3);
    p.end();
    return picture;
}

TAboutForm::TAboutForm(QWidget* parent) : TFixedDialog(parent, QStringLiteral("About Velmora"), 249, 218) {
    setObjectName(QStringLiteral("AboutForm"));

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(8, 16, 97, 97);
    Panel1->setFrameStyle(QFrame::NoFrame);
    QPalette black = Panel1->palette();
    black.setColor(QPalette::Window, Qt::black);
    Panel1->setPalette(black);
    Panel1->setAutoFillBackground(true);

    Image = new QLabel(Panel1);
    Image->setObjectName(QStringLiteral("Image"));
    Image->setGeometry(9, 9, kPictureSize, kPictureSize);
    Image->setPixmap(QPixmap::fromImage(AboutPicture()));

    Bevel1 = new QFrame(this);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->setGeometry(112, 16, 129, 97);
    Bevel1->setFrameStyle(QFrame::Box | QFrame::Sunken);

    Label4 = new QLabel(QStringLiteral("Velmora"), this);
    Label4->setObjectName(QStringLiteral("Label4"));
    Label4->setGeometry(130, 32, 89, 20);
    Label4->setFont(DialogFont(16, true));

    Label5 = new QLabel(QStringLiteral("Version 0.3"), this);
    Label5->setObjectName(QStringLiteral("Label5"));
    Label5->setGeometry(136, 56, 78, 16);
    Label5->setFont(DialogFont(13, true));

    Button = new QPushButton(QStringLiteral("OK"), this);
    Button->setObjectName(QStringLiteral("Button"));
    Button->setGeometry(88, 184, 75, 25);
    Button->setDefault(true);
    connect(Button, &QPushButton::clicked, this, [this] { ButtonClick(Button); });
    SetInitialFocus(Button);
}

void TAboutForm::ButtonClick(QObject*) {
    Guarded(this, [this] { accept(); });
}

// The main window: its layout, start-up and shut-down, opening and showing
// items (folders of BMP or STI files, and the STI images inside a library),
// stepping through items and pages, keys, dropped files and panning. Save as,
// Copy, Paste and the dialogs' commands live in MainFrmExport.cpp.
#include "app/MainFrm.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QBuffer>
#include <QCursor>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <cstring>

#include "app/Application.h"
#include "app/Ui.h"
#include "formats/Slf.h"
#include "formats/Sti.h"
#include "platform/Bmp.h"
#include "platform/Paths.h"
#include "platform/PlatformError.h"
#include "platform/Text.h"
#include "settings/PropFrm.h"
#include "settings/Settings.h"

namespace {

const QString kTitle = QStringLiteral("Velmora");
const QString kOpenFilter = QStringLiteral("*.bmp; *.sti; *.slf|*.bmp; *.sti; *.slf|*.*|*.*");
const QString kNotSupported = QStringLiteral("The format is not supported !");
const QString kNoFiles = QStringLiteral("There are no files for show !");

// The window as laid out: its client area at creation (tool bar and
// notebook) and its size limits, which count the window's frame. The frame
// of the original window took 8 pixels across and 46 down, the menu bar
// included; here the menu bar lies inside the widget, so only the rest is
// taken off.
constexpr int kClientWidth = 442;
constexpr int kClientHeight = 230;
constexpr int kMinWidth = 450;
constexpr int kMinHeight = 276;
constexpr int kMaxWidth = 651;
constexpr int kMaxHeight = 555;
constexpr int kFrameWidth = 8;
constexpr int kFrameHeight = 46;

constexpr int kToolBarHeight = 29;
constexpr int kButtonWidth = 23;
constexpr int kButtonHeight = 22;
constexpr int kSeparatorWidth = 8;
constexpr int kCounterWidth = 148;
constexpr int kCounterHeight = 22;
constexpr int kGlyphSize = 16;
constexpr int kCursorSize = 32;

constexpr std::uint32_t kGray = 0x808080;

// The largest bitmap decoded at 4 bytes a pixel, in megabytes, rounded up.
constexpr int kPictureAllocationLimitMB = int((TBitmap::kMaxPixels * 4 + (1 << 20) - 1) >> 20);

int g_screenCursor = 1;

QString ToQt(const std::string& text) { return QString::fromStdString(text); }
std::string ToHost(const QString& path) { return QFile::encodeName(path).toStdString(); }

// --- the tool bar's glyphs -------------------------------------------------

void Sheet(QPainter& p, const QRectF& r) {
    // A sheet of paper with a folded corner.
    QPainterPath path;
    const qreal fold = 3;
    path.moveTo(r.left(), r.top());
    path.lineTo(r.right() - fold, r.top());
    path.lineTo(r.right(), r.top() + fold);
    path.lineTo(r.right(), r.bottom());
    path.lineTo(r.left(), r.bottom());
    path.closeSubpath();
    p.setPen(QPen(QColor(70, 70, 70), 1));
    p.setBrush(Qt::white);
    p.drawPath(path);
    p.drawLine(QPointF(r.right() - fold, r.top()), QPointF(r.right() - fold, r.top() + fold));
    p.drawLine(QPointF(r.right() - fold, r.top() + fold), QPointF(r.right(), r.top() + fold));
}

void Arrow(QPainter& p, const QPointF& tip, qreal size, bool right, const QColor& fill) {
    // A solid arrow head pointing left or right.
    const qreal d = right ? -size : size;
    QPolygonF head;
    head << tip << QPointF(tip.x() + d, tip.y() - size) << QPointF(tip.x() + d, tip.y() + size);
    p.setPen(QPen(fill.darker(160), 1));
    p.setBrush(fill);
    p.drawPolygon(head);
}

void DrawGlyph(QPainter& p, int index) {
    const QColor green(40, 150, 40);
    const QColor blue(40, 90, 190);
    switch (index) {
        case 0: {  // Open: a folder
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
            flap << QPointF(3.5, 7.5) << QPointF(15.5, 7.5) << QPointF(13.5, 13.5) << QPointF(1.5, 13.5);
            p.drawPolygon(flap);
            break;
        }
        case 1: {  // Save as: a floppy disk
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
        case 2:  // Previous file: an arrow to the left
        case 3:  // Next file: an arrow to the right
        {
            const bool right = index == 3;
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
        case 4:  // Previous page: a sheet with an arrow to the left
        case 5:  // Next page: a sheet with an arrow to the right
        {
            Sheet(p, QRectF(3.5, 0.5, 10, 14));
            p.setPen(QPen(QColor(150, 150, 150), 1));
            for (qreal y = 4.5; y < 13; y += 2.5) p.drawLine(QPointF(5.5, y), QPointF(11.5, y));
            if (index == 5)
                Arrow(p, QPointF(15.5, 10.5), 4.5, true, blue);
            else
                Arrow(p, QPointF(0.5, 10.5), 4.5, false, blue);
            break;
        }
        case 6: {  // Add into STI: a sheet with a plus
            Sheet(p, QRectF(1.5, 0.5, 10, 14));
            p.setPen(Qt::NoPen);
            p.setBrush(green);
            p.drawRect(QRectF(10, 6, 2.5, 9));
            p.drawRect(QRectF(6.75, 9.25, 9, 2.5));
            break;
        }
        case 7: {  // Image information: an "i" in a circle
            p.setPen(QPen(blue.darker(150), 1));
            p.setBrush(blue);
            p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
            p.setPen(Qt::NoPen);
            p.setBrush(Qt::white);
            p.drawEllipse(QRectF(6.75, 3.5, 2.5, 2.5));
            p.drawRect(QRectF(6.9, 7, 2.2, 5.5));
            break;
        }
        case 8:  // Copy: two sheets
            Sheet(p, QRectF(1.5, 0.5, 8, 10));
            Sheet(p, QRectF(6.5, 5.5, 8, 10));
            break;
        case 9: {  // Paste: a clipboard with a sheet
            p.setPen(QPen(QColor(100, 60, 20), 1));
            p.setBrush(QColor(190, 130, 60));
            p.drawRoundedRect(QRectF(1.5, 2.5, 11, 13), 1.5, 1.5);
            p.setPen(QPen(QColor(80, 80, 80), 1));
            p.setBrush(QColor(190, 190, 190));
            p.drawRect(QRectF(4.5, 1.5, 5, 3));
            Sheet(p, QRectF(7.5, 6.5, 8, 9));
            break;
        }
        case 10: {  // Delete from STI: a red cross
            QPen pen(QColor(200, 30, 30), 3);
            pen.setCapStyle(Qt::RoundCap);
            p.setPen(pen);
            p.drawLine(QPointF(3.5, 3.5), QPointF(12.5, 12.5));
            p.drawLine(QPointF(12.5, 3.5), QPointF(3.5, 12.5));
            break;
        }
        default:
            break;
    }
}

// --- the two cursors --------------------------------------------------------

QPixmap ArrowCursorPixmap() {
    QImage image(kCursorSize, kCursorSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);
    QPolygon arrow;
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
    turn.translate(1.0, 10.0);
    turn.rotate(-40);
    hand.addPath(turn.map(thumb));
    hand.setFillRule(Qt::WindingFill);
    const QPainterPath outline = hand.simplified();
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::white);
    p.drawPath(outline);
    p.setPen(QPen(QColor(90, 90, 90), 1));
    for (qreal x : {6.5, 9.5, 12.5}) p.drawLine(QPointF(x, 6), QPointF(x, 10.5));
    return QPixmap::fromImage(image);
}

// --- the picture --------------------------------------------------------------

// The index of the path's own file in a folder listing. Names are matched
// ignoring letter case, but this file system keeps "a.sti" and "A.sti" apart
// and the listing holds both: the file of exactly that name wins, so the file
// the user opened is the one shown.
int IndexOfListed(const TNameList& listing, const std::string& fileName) {
    for (int i = 0; i < listing.Count(); ++i)
        if (listing[i] == fileName) return i;
    return listing.IndexOfText(fileName);
}

}  // namespace

// --- cursors and glyphs -----------------------------------------------------------

int ScreenCursor() { return g_screenCursor; }

QCursor CustomCursor(int number) {
    static const QCursor arrow(ArrowCursorPixmap(), 0, 0);
    static const QCursor hand(HandCursorPixmap(), 0, 0);
    return number == 2 ? hand : arrow;
}

void SetScreenCursor(int number) {
    g_screenCursor = number == 2 ? 2 : 1;
    const QCursor cursor = CustomCursor(g_screenCursor);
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
    p.end();
    return QPixmap::fromImage(image);
}

// --- TImage -------------------------------------------------------------------------

TImage::TImage(QWidget* parent) : QWidget(parent) {
    setMouseTracking(true);  // moves without a button end the panning
    setAutoFillBackground(false);
    resize(0, 0);
}

void TImage::SetTransparent(bool on) {
    if (transparent_ == on) return;
    transparent_ = on;
    stale_ = true;
    update();
}

void TImage::SetTransparentColor(std::uint32_t colour) {
    if (transparentColor_ == colour) return;
    transparentColor_ = colour;
    stale_ = true;
    update();
}

void TImage::Rebuild() {
    stale_ = false;
    const int width = bitmap_.Width();
    const int height = bitmap_.Height();
    if (width <= 0 || height <= 0) {
        shown_ = QImage();
        return;
    }
    // Opaque pictures paint fastest as RGB32; with transparency the pixels of
    // the transparent colour become fully transparent (premultiplied zero).
    const QImage::Format format = transparent_ ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    // A picture of the same size and kind reuses the buffer (page steps,
    // a new sheet of the same height): no new allocation to fault in.
    QImage image;
    if (shown_.size() == QSize(width, height) && shown_.format() == format) {
        image = std::move(shown_);
        shown_ = QImage();
    } else {
        shown_ = QImage();  // free the old buffer before taking a new one
        image = QImage(width, height, format);
    }
    if (image.isNull()) return;  // too big for memory: show nothing rather than fail painting
    // The colour value is red + green*256 + blue*65536; as a 0xRRGGBB key:
    const std::uint32_t key =
        ((transparentColor_ & 0xFFu) << 16) | (transparentColor_ & 0xFF00u) | ((transparentColor_ >> 16) & 0xFFu);
    const bool transparent = transparent_;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* src = bitmap_.ScanLine(y);
        auto* dst = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x, src += 3) {
            const std::uint32_t rgb = (std::uint32_t(src[2]) << 16) | (std::uint32_t(src[1]) << 8) | src[0];
            dst[x] = (transparent && rgb == key) ? 0u : (0xFF000000u | rgb);
        }
    }
    shown_ = std::move(image);
}

void TImage::Modified() {
    Rebuild();
    setFixedSize(qMax(0, bitmap_.Width()), qMax(0, bitmap_.Height()));
    update();
}

void TImage::paintEvent(QPaintEvent* event) {
    if (stale_) Rebuild();
    if (shown_.isNull()) return;
    QPainter painter(this);
    const QRect area = event->rect().intersected(shown_.rect());
    if (area.isEmpty()) return;
    painter.drawImage(area.topLeft(), shown_, area);
}

void TImage::mousePressEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    emit MouseDown(event->button(), event->modifiers(), at.x(), at.y());
}

void TImage::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    emit MouseMove(event->buttons(), event->modifiers(), at.x(), at.y());
}

void TImage::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    emit MouseUp(event->button(), event->modifiers(), at.x(), at.y());
}

// --- TMainForm: layout ------------------------------------------------------------------

TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(kTitle);
    // The window takes the keys itself; none of its controls takes the focus.
    setFocusPolicy(Qt::StrongFocus);
    setContextMenuPolicy(Qt::PreventContextMenu);
    CreateMenus();
    CreateControls();

    const int menuHeight = MainMenu->sizeHint().height();
    const QSize client(kClientWidth, kClientHeight + menuHeight);
    setMinimumSize(kMinWidth - kFrameWidth, kMinHeight - kFrameHeight + menuHeight);
    setMaximumSize(kMaxWidth - kFrameWidth, kMaxHeight - kFrameHeight + menuHeight);
    resize(client);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
    setFocus();
    FormCreate();
}

TMainForm::~TMainForm() { FormDestroy(); }

void TMainForm::CreateMenus() {
    MainMenu = new QMenuBar(this);
    MainMenu->setObjectName(QStringLiteral("MainMenu"));
    setMenuBar(MainMenu);

    auto item = [this](QMenu* menu, const char* name, const QString& caption) {
        QAction* action = menu->addAction(caption);
        action->setObjectName(QString::fromLatin1(name));
        return action;
    };

    File = MainMenu->addMenu(QStringLiteral("&File"));
    File->setObjectName(QStringLiteral("File"));
    Open = item(File, "Open", QStringLiteral("&Open                   O"));
    SaveAs = item(File, "SaveAs", QStringLiteral("&Save as ...          S"));
    N1 = File->addSeparator();
    N1->setObjectName(QStringLiteral("N1"));
    Exit = item(File, "Exit", QStringLiteral("E&xit                      X"));

    Options = MainMenu->addMenu(QStringLiteral("&Options"));
    Options->setObjectName(QStringLiteral("Options"));
    Properties = item(Options, "Properties", QStringLiteral("&Properties        P"));
    TransparentOld = item(Options, "TransparentOld", QStringLiteral("&Transparent               T"));
    TransparentOld->setCheckable(true);
    TransparentOld->setChecked(true);
    TransparentOld->setVisible(false);
    AllPagesinOneOld = item(Options, "AllPagesinOneOld", QStringLiteral("&All Pages in One        A"));
    AllPagesinOneOld->setVisible(false);
    WriteDispOld = item(Options, "WriteDispOld", QStringLiteral("Write Disp"));
    WriteDispOld->setCheckable(true);
    WriteDispOld->setChecked(true);
    WriteDispOld->setVisible(false);
    WorkspaceColorOld = Options->addMenu(QStringLiteral("Workspace &Color"));
    WorkspaceColorOld->setObjectName(QStringLiteral("WorkspaceColorOld"));
    WorkspaceColorOld->menuAction()->setObjectName(QStringLiteral("WorkspaceColorOld"));
    WorkspaceColorOld->menuAction()->setVisible(false);
    auto* colours = new QActionGroup(WorkspaceColorOld);
    colours->setObjectName(QStringLiteral("WorkspaceColorGroup"));
    colours->setExclusive(true);
    QAction** targets[] = {&Gray, &Black, &White, &Red, &Green, &Blue};
    const char* names[] = {"Gray", "Black", "White", "Red", "Green", "Blue"};
    for (int i = 0; i < 6; ++i) {
        QAction* colour = item(WorkspaceColorOld, names[i], QString::fromLatin1(names[i]));
        colour->setCheckable(true);
        colour->setChecked(i == 0);
        colours->addAction(colour);
        *targets[i] = colour;
        connect(colour, &QAction::triggered, this, [this, colour] { SetWorkspColor(colour); });
    }
    Associate1 = item(Options, "Associate1", QStringLiteral("Associate with &STI"));
    Associate1->setEnabled(false);
    Associate1->setVisible(false);

    View = MainMenu->addMenu(QStringLiteral("&View"));
    View->setObjectName(QStringLiteral("View"));
    NextFile = item(View, "NextFile", QStringLiteral("&Next File in Directory               Space"));
    PrevFile = item(View, "PrevFile", QStringLiteral("&Previous File in Directory         Backspace"));
    NextPage = item(View, "NextPage", QStringLiteral("N&ext Page in File                     Ctrl+Space"));
    PrevPage = item(View, "PrevPage", QStringLiteral("P&revious Page in File               Ctrl+Backspace"));

    Help = MainMenu->addMenu(QStringLiteral("&?"));
    Help->setObjectName(QStringLiteral("Help"));
    About = item(Help, "About", QStringLiteral("&About         A"));

    connect(Open, &QAction::triggered, this, [this] { OpenClick(Open); });
    connect(SaveAs, &QAction::triggered, this, [this] { SaveAsBtnClick(SaveAs); });
    connect(Exit, &QAction::triggered, this, [this] { ExitClick(Exit); });
    connect(Properties, &QAction::triggered, this, [this] { PropertiesClick(Properties); });
    connect(TransparentOld, &QAction::triggered, this, [this] { TransparentOldClick(TransparentOld); });
    connect(AllPagesinOneOld, &QAction::triggered, this, [this] { AllPagesinOneOldClick(AllPagesinOneOld); });
    connect(NextFile, &QAction::triggered, this, [this] { NextBtnClick(NextFile); });
    connect(PrevFile, &QAction::triggered, this, [this] { NextBtnClick(PrevFile); });
    connect(NextPage, &QAction::triggered, this, [this] { NextPageBtnClick(NextPage); });
    connect(PrevPage, &QAction::triggered, this, [this] { NextPageBtnClick(PrevPage); });
    connect(About, &QAction::triggered, this, [this] { AboutClick(About); });
}

void TMainForm::CreateControls() {
    ToolBar = new QToolBar(this);
    ToolBar->setObjectName(QStringLiteral("ToolBar"));
    ToolBar->setMovable(false);
    ToolBar->setFloatable(false);
    ToolBar->setIconSize(QSize(kGlyphSize, kGlyphSize));
    ToolBar->setContextMenuPolicy(Qt::PreventContextMenu);
    ToolBar->setFocusPolicy(Qt::NoFocus);
    ToolBar->setStyleSheet(QStringLiteral("QToolBar { spacing: 0px; padding: 0px; border: 0px; }"
                                          "QToolBar::separator { width: %1px; }")
                               .arg(kSeparatorWidth));
    addToolBar(Qt::TopToolBarArea, ToolBar);
    ToolBar->setFixedHeight(kToolBarHeight);

    // The button's QAction in the tool bar decides whether it is shown.
    auto button = [this](const char* name, const QString& hint, int glyph, bool shown = true) {
        auto* b = new QToolButton(ToolBar);
        b->setObjectName(QString::fromLatin1(name));
        b->setToolTip(hint);
        b->setProperty("ImageIndex", glyph);
        b->setIcon(QIcon(ToolGlyph(glyph)));
        b->setIconSize(QSize(kGlyphSize, kGlyphSize));
        b->setFixedSize(kButtonWidth, kButtonHeight);
        b->setAutoRaise(true);
        b->setFocusPolicy(Qt::NoFocus);
        QAction* place = ToolBar->addWidget(b);
        place->setObjectName(QString::fromLatin1(name) + QStringLiteral("Place"));
        place->setVisible(shown);
        return b;
    };

    OpenBtn = button("OpenBtn", QStringLiteral("Open"), 0);
    SaveAsBtn = button("SaveAsBtn", QStringLiteral("Save as"), 1);
    ToolButton3 = ToolBar->addSeparator();
    ToolButton3->setObjectName(QStringLiteral("ToolButton3"));
    CopyBtn = button("CopyBtn", QStringLiteral("Copy"), 8);
    PasteBtn = button("PasteBtn", QStringLiteral("Paste"), 9);
    AddBtn = button("AddBtn", QStringLiteral("Add into STI"), 6, false);
    AddBtn->setEnabled(false);
    DelBut = button("DelBut", QStringLiteral("Delete from STI"), 10, false);
    DelBut->setEnabled(false);
    ToolButton10 = ToolBar->addSeparator();
    ToolButton10->setObjectName(QStringLiteral("ToolButton10"));
    InfoBtn = button("InfoBtn", QStringLiteral("Image information"), 7);
    PrevBtn = button("PrevBtn", QStringLiteral("Previous file in directory"), 2);
    NextBtn = button("NextBtn", QStringLiteral("Next file in directory"), 3);
    PrevPageBtn = button("PrevPageBtn", QStringLiteral("Previous page"), 4);
    NextPageBtn = button("NextPageBtn", QStringLiteral("Next page"), 5);

    CountShower = new QLabel(ToolBar);
    CountShower->setObjectName(QStringLiteral("CountShower"));
    CountShower->setToolTip(QStringLiteral("Current directory index"));
    CountShower->setFixedSize(kCounterWidth, kCounterHeight);
    CountShower->setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
    CountShower->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    CountShower->setAutoFillBackground(true);
    CountShower->setBackgroundRole(QPalette::Base);
    CountShower->setFocusPolicy(Qt::NoFocus);
    ToolBar->addWidget(CountShower)->setObjectName(QStringLiteral("CountShowerPlace"));

    SpeedButton1 = new QToolButton(ToolBar);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setFixedSize(kButtonWidth, kButtonHeight);
    SpeedButton1->setFocusPolicy(Qt::NoFocus);
    QAction* speedPlace = ToolBar->addWidget(SpeedButton1);
    speedPlace->setObjectName(QStringLiteral("SpeedButton1Place"));
    speedPlace->setVisible(false);

    connect(OpenBtn, &QToolButton::clicked, this, [this] { OpenClick(OpenBtn); });
    connect(SaveAsBtn, &QToolButton::clicked, this, [this] { SaveAsBtnClick(SaveAsBtn); });
    connect(CopyBtn, &QToolButton::clicked, this, [this] { CopyBtnClick(CopyBtn); });
    connect(PasteBtn, &QToolButton::clicked, this, [this] { PasteBtnClick(PasteBtn); });
    connect(InfoBtn, &QToolButton::clicked, this, [this] { InfoBtnClick(InfoBtn); });
    connect(PrevBtn, &QToolButton::clicked, this, [this] { NextBtnClick(PrevBtn); });
    connect(NextBtn, &QToolButton::clicked, this, [this] { NextBtnClick(NextBtn); });
    connect(PrevPageBtn, &QToolButton::clicked, this, [this] { NextPageBtnClick(PrevPageBtn); });
    connect(NextPageBtn, &QToolButton::clicked, this, [this] { NextPageBtnClick(NextPageBtn); });
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(SpeedButton1); });

    Notebook = new QStackedWidget(this);
    Notebook->setObjectName(QStringLiteral("Notebook"));
    Notebook->setFocusPolicy(Qt::NoFocus);
    auto* graphics = new QWidget(Notebook);
    graphics->setObjectName(QStringLiteral("Graphics"));
    auto* text = new QWidget(Notebook);
    text->setObjectName(QStringLiteral("Text"));
    auto* convert = new QWidget(Notebook);
    convert->setObjectName(QStringLiteral("Convert"));
    Notebook->addWidget(graphics);
    Notebook->addWidget(text);
    Notebook->addWidget(convert);
    Notebook->setCurrentIndex(0);
    setCentralWidget(Notebook);

    auto* layout = new QVBoxLayout(graphics);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    ScrollBox = new QScrollArea(graphics);
    ScrollBox->setObjectName(QStringLiteral("ScrollBox"));
    ScrollBox->setFrameShape(QFrame::NoFrame);
    ScrollBox->setFocusPolicy(Qt::NoFocus);
    ScrollBox->setWidgetResizable(false);
    ScrollBox->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    layout->addWidget(ScrollBox);

    Image = new TImage();
    Image->setObjectName(QStringLiteral("Image"));
    ScrollBox->setWidget(Image);
    // The scroll area makes its widget paint a background; the picture must
    // let the workspace colour show through its transparent pixels.
    Image->setAutoFillBackground(false);
    SetWorkspaceColor(kGray);

    connect(Image, &TImage::MouseDown, this,
            [this](Qt::MouseButton b, Qt::KeyboardModifiers s, int x, int y) { ImageMouseDown(b, s, x, y); });
    connect(Image, &TImage::MouseMove, this,
            [this](Qt::MouseButtons b, Qt::KeyboardModifiers s, int x, int y) { ImageMouseMove(b, s, x, y); });
    connect(Image, &TImage::MouseUp, this,
            [this](Qt::MouseButton b, Qt::KeyboardModifiers s, int x, int y) { ImageMouseUp(b, s, x, y); });
}

void TMainForm::SetWorkspaceColor(std::uint32_t colour) {
    workspaceColor_ = colour;
    const QColor c(int(colour & 0xFF), int((colour >> 8) & 0xFF), int((colour >> 16) & 0xFF));
    QWidget* viewport = ScrollBox->viewport();
    QPalette palette = viewport->palette();
    palette.setColor(QPalette::Window, c);
    palette.setColor(QPalette::Base, c);
    viewport->setPalette(palette);
    viewport->setBackgroundRole(QPalette::Window);
    viewport->setAutoFillBackground(true);
    // The corner between the two scroll bars shows the scroll box's own background.
    QPalette own = ScrollBox->palette();
    own.setColor(QPalette::Window, c);
    ScrollBox->setPalette(own);
    viewport->update();
}

// --- start-up and shut-down ---------------------------------------------------------------

void TMainForm::FormCreate() {
    Panning = false;
    SetScreenCursor(1);
    ownsCursor_ = true;
    setAcceptDrops(true);
    Items = new TNameList();
    SlfLibrary = new TSlf();
    StiImage = new TSti();
}

void TMainForm::FormDestroy() {
    delete Items;
    Items = nullptr;
    delete static_cast<TJa*>(SlfLibrary);
    SlfLibrary = nullptr;
    delete static_cast<TJa*>(StiImage);
    StiImage = nullptr;
    if (ownsCursor_ && QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
    ownsCursor_ = false;
}

void TMainForm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (shown_) return;
    shown_ = true;
    // The first show opens the command line's path once the window is on
    // screen, so that a message about it stands over the window.
    QMetaObject::invokeMethod(
        this, [this] { FormShow(); }, Qt::QueuedConnection);
}

void TMainForm::FormShow() {
    Guarded(this, [&] {
        const QStringList& arguments = CommandLineArguments();
        if (arguments.isEmpty()) {
            UpdateCaption(std::string(), -1, -1);
            OpenDialogInitialDir = ToQt(ReadRememberedFolder());
        } else {
            const int r = OpenPath(ToHost(arguments.first()));
            if (r != 0) ReportResult(r);
        }
    });
}

void TMainForm::OpenClick(QObject*) {
    Guarded(this, [&] {
        ItemIndex = -1;
        QString chosen;
        if (!Ui().OpenFile(this, OpenDialogInitialDir, kOpenFilter, chosen)) return;
        const std::string path = ToHost(chosen);
        // Choosing a file makes its folder the current one (the folder that
        // is browsed and remembered at exit).
        const std::string folder = ExtractFileDir(path, kHostDelims);
        if (!folder.empty()) SetCurrentDir(folder);
        const int r = OpenPath(path);
        if (r != 0) ReportResult(r);
    });
}

void TMainForm::ExitClick(QObject*) {
    Guarded(this, [&] { close(); });
}

// --- opening and showing --------------------------------------------------------------------

int TMainForm::OpenPath(const std::string& path) {
    OpenDialogInitialDir = ToQt(ExtractFilePath(path, kHostDelims));
    const std::string ext = ExtractFileExt(path, kHostDelims);
    const std::string fileName = ExtractFileName(path, kHostDelims);
    const std::string folder = ExtractFileDir(path, kHostDelims);
    ItemIndex = -1;

    auto list = [&](const char* mask) {
        FileListBox.SetMask(mask);
        FileListBox.SetDirectory(folder);
        FileListBox.Refresh();
        Items->Clear();
        Items->Reserve(FileListBox.Items().size());
        for (const std::string& name : FileListBox.Items()) Items->Add(name);
    };

    if (SameText(ext, ".sti")) {
        list("*.sti");
        Mode = 1;
        ItemIndex = IndexOfListed(*Items, fileName);
    } else if (SameText(ext, ".slf")) {
        // The library's records die with its next Open, so the list that
        // points at them is emptied first: even an Open that fails half-way
        // (out of memory) leaves no name pointing at a freed record.
        Items->Clear();
        SlfLibrary->Open(path, 0);
        for (int i = 0; i < SlfLibrary->Entries.Count(); ++i) {
            const std::string& name = SlfLibrary->Entries[i];
            if (SameText(ExtractFileExt(name, kNameDelims), ".sti")) Items->Add(name, SlfLibrary->Entries.Objects(i));
        }
        Mode = 2;
        ItemIndex = 0;
        if (Items->Empty()) return rc::kNoFilesToShow;
    }

    if (ItemIndex == -1) {
        list("*.bmp");
        Mode = 0;
        ItemIndex = IndexOfListed(*Items, fileName);
    }
    if (ItemIndex == -1) return rc::kUnsupported;
    ShowItem();
    return rc::kOk;
}

void TMainForm::LoadPicture(const std::string& name) {
    const QString path = QFile::decodeName(QByteArray::fromStdString(name));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EPlatformError("Cannot open file \"" + name + "\". " + file.errorString().toStdString());
    const QByteArray bytes = file.readAll();
    file.close();
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "BMP");
    // A picture larger than a bitmap may be is refused before it is decoded.
    const QSize size = reader.size();
    if (size.isValid() && std::int64_t(size.width()) * size.height() > TBitmap::kMaxPixels)
        throw EPlatformError("Out of system resources");
    // Qt's reader refuses pictures above its own allocation limit (256 MB,
    // an 8192 x 8192 picture at 4 bytes a pixel); every picture a bitmap can
    // hold must get through.
    QImageReader::setAllocationLimit(kPictureAllocationLimitMB);
    QImage picture = reader.read();
    if (picture.isNull()) throw EPlatformError("Bitmap image is not valid: " + name);
    if (std::int64_t(picture.width()) * picture.height() > TBitmap::kMaxPixels)
        throw EPlatformError("Out of system resources");
    picture = picture.convertToFormat(QImage::Format_BGR888);
    if (picture.isNull()) throw EPlatformError("Out of system resources");

    TBitmap bitmap;
    bitmap.SetSize(picture.width(), picture.height());
    for (int y = 0; y < bitmap.Height(); ++y)
        std::memcpy(bitmap.ScanLine(y), picture.constScanLine(y), bitmap.RowBytes());
    // The format the file claims; Qt read the picture, so a header the
    // platform's reader does not take counts as 24 bits.
    TPixelFormat format = TPixelFormat::pf24bit;
    try {
        format = ReadBmpPixelFormat(std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                              static_cast<std::size_t>(bytes.size())));
    } catch (const EPlatformError&) {}
    bitmap.SetPixelFormat(format);
    Image->Bitmap() = std::move(bitmap);
}

int TMainForm::ShowItem() {
    PageIndex = 0;
    if (ItemIndex < 0 || ItemIndex >= Items->Count()) return rc::kNoItem;
    const std::string name = Items->Strings(ItemIndex);
    int r = rc::kOk;
    if (Mode == 0) {
        Image->SetTransparent(false);
        LoadPicture(name);
        UpdateCaption(ExtractFileName(name, kHostDelims), Image->Bitmap().Width(), Image->Bitmap().Height());
        Image->SetHasPicture(true);
        Image->Modified();
    } else if (Mode == 1) {
        r = StiImage->Open(name, 0);
        if (r == rc::kOk) r = ShowPage();
    } else {
        const auto* record = dynamic_cast<const TSlfRecord*>(Items->Objects(ItemIndex));
        if (!record) return rc::kNoItem;
        r = StiImage->Open(SlfLibrary->FileName, static_cast<std::int32_t>(record->EntryOffset()));
        StiImage->FileName = name;
        if (r == rc::kOk) r = ShowPage();
    }
    Image->repaint();
    return r;
}

int TMainForm::ShowPage() {
    const TSettings& settings = Settings();
    if (settings.Transparent) {
        Image->SetTransparentColor(StiImage->TransparentColor);
        Image->SetTransparent(true);
    } else {
        Image->SetTransparent(false);
    }
    if (StiImage->FormatFlags() == kStiTrueColorFlag) {
        Image->SetTransparent(false);
        UpdateCaption(StiImage->FileName, StiImage->PictureWidth(), StiImage->PictureHeight());
    } else if (PageIndex >= 0 && PageIndex < StiImage->Pages.Count()) {
        const TStiRecord* page = StiImage->Page(PageIndex);
        UpdateCaption(StiImage->FileName, page->Width, page->Height);
    }
    const int r = settings.AllPagesinOne ? StiImage->RenderSheet(Image->Bitmap())
                                         : StiImage->RenderPage(PageIndex, Image->Bitmap(), 0, 0);
    Image->SetHasPicture(true);
    Image->Modified();
    return r;
}

void TMainForm::UpdateCaption(const std::string& name, int width, int height) {
    QString caption = kTitle;
    SetApplicationTitle(kTitle);
    QString counter;
    if (!name.empty()) {
        const std::string file = ExtractFileName(name, kNameDelims);
        SaveDialogFileName = file.size() < 4 ? QString() : ToQt(file.substr(0, file.size() - 4));
        caption = kTitle + QStringLiteral(" - ") + ToQt(name) + QStringLiteral(" (") + QString::number(width) +
                  QLatin1Char(',') + QString::number(height) + QLatin1Char(')');
        counter = QString::number(Items->Count()) + QLatin1Char('/') + QString::number(ItemIndex + 1);
        if (Mode != 0 && StiImage->PageCount() > 1 && StiImage->FormatFlags() != kStiTrueColorFlag)
            counter += QLatin1Char('/') + QString::number(StiImage->PageCount()) + QLatin1Char('/') +
                       QString::number(PageIndex + 1);
        SetApplicationTitle(ToQt(name));
    }
    // Qt takes "[*]" in a window title for its modified mark and hides it;
    // doubled, it shows as written.
    setWindowTitle(caption.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]")));
    CountShower->setText(counter);
}

void TMainForm::ReportResult(int code) {
    if (code == rc::kUnsupported)
        Ui().Message(this, TMessageKind::Error, ApplicationTitle(), kNotSupported);
    else if (code == rc::kNoFilesToShow)
        Ui().Message(this, TMessageKind::Warning, ApplicationTitle(), kNoFiles);
}

// --- browsing and navigation -------------------------------------------------------------

void TMainForm::NextBtnClick(QObject* sender) {
    Guarded(this, [&] {
        const int count = Items->Count();
        if (count < 2) return;
        if (sender == NextBtn || sender == NextFile) {
            if (++ItemIndex >= count) ItemIndex = 0;
        } else if (sender == PrevBtn || sender == PrevFile) {
            if (--ItemIndex < 0) ItemIndex = count - 1;
        }
        ShowItem();
    });
}

void TMainForm::NextPageBtnClick(QObject* sender) {
    Guarded(this, [&] {
        const int count = StiImage->Pages.Count();
        if (Mode == 0 || Settings().AllPagesinOne || count < 2) return;
        if (sender == NextPageBtn || sender == NextPage) {
            if (++PageIndex >= count) PageIndex = 0;
        } else if (sender == PrevPageBtn || sender == PrevPage) {
            if (--PageIndex < 0) PageIndex = count - 1;
        }
        ShowPage();
    });
}

void TMainForm::CountShowerKeyDown(int key, Qt::KeyboardModifiers shift) {
    Guarded(this, [&] {
        const bool modified = (shift & (Qt::ShiftModifier | Qt::ControlModifier)) != 0;
        switch (key) {
            case vk::kReturn:
                if ((windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)) == 0)
                    showMaximized();
                else
                    showNormal();
                break;
            case vk::kEscape:
                close();
                break;
            case vk::kBack:
            case vk::kLeft:
                if (modified)
                    NextPageBtnClick(PrevPageBtn);
                else
                    NextBtnClick(PrevBtn);
                break;
            case vk::kSpace:
            case vk::kRight:
                if (modified)
                    NextPageBtnClick(NextPageBtn);
                else
                    NextBtnClick(NextBtn);
                break;
            default:
                break;
        }
    });
}

void TMainForm::keyPressEvent(QKeyEvent* event) {
    int key = 0;
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            key = vk::kReturn;
            break;
        case Qt::Key_Escape:
            key = vk::kEscape;
            break;
        case Qt::Key_Backspace:
            key = vk::kBack;
            break;
        case Qt::Key_Left:
            key = vk::kLeft;
            break;
        case Qt::Key_Space:
            key = vk::kSpace;
            break;
        case Qt::Key_Right:
            key = vk::kRight;
            break;
        default:
            break;
    }
    if (key != 0) CountShowerKeyDown(key, event->modifiers());
    // The key is not marked as consumed.
    QMainWindow::keyPressEvent(event);
}

void TMainForm::dragEnterEvent(QDragEnterEvent* event) {
    const QMimeData* data = event->mimeData();
    if (!data || !data->hasUrls()) return;
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile()) {
            event->acceptProposedAction();
            return;
        }
    }
}

void TMainForm::dropEvent(QDropEvent* event) {
    QStringList paths;
    if (const QMimeData* data = event->mimeData()) {
        for (const QUrl& url : data->urls())
            if (url.isLocalFile()) paths << url.toLocalFile();
    }
    event->acceptProposedAction();
    // The drop is answered first and the files are opened afterwards, from
    // the event loop: the file manager that started the drag waits for the
    // answer, and opening a file may show a message box and wait for the user.
    QMetaObject::invokeMethod(
        this, [this, paths] { DropFiles(paths); }, Qt::QueuedConnection);
}

void TMainForm::DropFiles(const QStringList& paths) {
    Guarded(this, [&] {
        if (paths.isEmpty()) return;
        // Each path is opened whole, however long it is.
        int r = rc::kOk;
        for (const QString& path : paths) {
            r = OpenPath(ToHost(path));
            if (r == rc::kOk) break;
        }
        if (r != rc::kOk) ReportResult(r);
    });
}

void TMainForm::ImageMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers, int x, int y) {
    Guarded(this, [&] {
        if (button != Qt::RightButton) return;
        PanStartX = x;
        PanStartY = y;
        Panning = true;
        SetScreenCursor(2);
    });
}

void TMainForm::ImageMouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers, int x, int y) {
    Guarded(this, [&] {
        if (buttons & Qt::RightButton) {
            if (!Panning) return;
            // The scroll bars keep their values within their ranges.
            QScrollBar* across = ScrollBox->horizontalScrollBar();
            QScrollBar* down = ScrollBox->verticalScrollBar();
            across->setValue(PanStartX - x + across->value());
            down->setValue(PanStartY - y + down->value());
        } else {
            Panning = false;
            SetScreenCursor(1);
        }
    });
}

void TMainForm::ImageMouseUp(Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
    Guarded(this, [&] {
        if (!Panning) return;
        Panning = false;
        SetScreenCursor(1);
    });
}

void TMainForm::SpeedButton1Click(QObject*) {
    Guarded(this, [&] {
        Image->Bitmap().SetPixelFormat(TPixelFormat::pf8bit);
        Image->Modified();
    });
}

void TMainForm::TransparentOldClick(QObject*) {}

void TMainForm::AllPagesinOneOldClick(QObject*) {}

void TMainForm::SetWorkspColor(QObject*) {}

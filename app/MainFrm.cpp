// The main window's layout, its start-up and shut-down, and the commands
// Open and Exit.
#include "app/MainFrm.h"

#include <QAction>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/Application.h"
#include "app/SoldierColours.h"
#include "app/HostNames.h"
#include "app/Ui.h"
#include "formats/Slf.h"
#include "formats/Sti.h"
#include "platform/Paths.h"
#include "settings/PropFrm.h"
#include "settings/Settings.h"

namespace {

const QString kOpenFilter = QStringLiteral("*.bmp; *.sti; *.slf|*.bmp; *.sti; *.slf|*.*|*.*");

// The window as laid out: its client area at creation (tool bar and
// notebook) and its size limits, which count the window's frame. The
// limits allow a frame of 8 pixels across and 46 down, the menu bar
// included; here the menu bar lies inside the widget, so only the rest is
// taken off.
constexpr int kClientWidth = 442;
constexpr int kClientHeight = 230;
// With the frame taken off, the minimum equals the start size: 450 - 8 = 442 and 276 - 46 = 230,
// the two client constants. Change one pair and the other has to follow, or the resize in the
// constructor is clamped to the limits.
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

}  // namespace

// --- layout --------------------------------------------------------------------------------

TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QString::fromLatin1(kProgramTitle));
    // The window takes the keys itself; none of its controls takes the focus.
    setFocusPolicy(Qt::StrongFocus);
    // QMainWindow's standard context menu would let the user hide the tool bar, so it is turned
    // off here and again on the tool bar itself.
    setContextMenuPolicy(Qt::PreventContextMenu);
    MainMenu = new QMenuBar(this);
    MainMenu->setObjectName(QStringLiteral("MainMenu"));
    setMenuBar(MainMenu);
    CreateControls();
    BuildActions(*this, keys_);

    // Measured only after BuildActions, because the height a menu bar asks for depends on its
    // entries. ApplySizeLimits adds this value, which is 0 until now, so the limits have to be set
    // after it.
    menuHeight_ = MainMenu->sizeHint().height();
    const QSize client(kClientWidth, kClientHeight + menuHeight_);
    ApplySizeLimits(false);
    resize(client);
    // Centres the window on the part of the screen left free by task bars; with no screen the
    // place is left to the system. For an area of 1920 by 1040 at the origin the centre is (959,
    // 519), so a window of 442 by 252 goes to (738, 393).
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
    setFocus();
    // Runs before FormCreate, so Items, SlfLibrary and StiImage are still null here and nothing
    // reached from this call may rely on them.
    CreateOptions();
    FormCreate();
}

// The child widgets are deleted later, by the base class, so FormDestroy can still use the
// controls while it stops playback and saves the zoom and geometry.
TMainForm::~TMainForm() { FormDestroy(); }

// Needs menuHeight_ when limits are wanted. QWIDGETSIZE_MAX is Qt's own default maximum, so the
// free case puts the window back to having no upper limit.
void TMainForm::ApplySizeLimits(bool free) {
    if (free) {
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        return;
    }
    // With a menu bar 22 pixels high the limits come to 442 by 252 at the least (276 - 46 + 22)
    // and 643 by 531 at the most (555 - 46 + 22).
    setMinimumSize(kMinWidth - kFrameWidth, kMinHeight - kFrameHeight + menuHeight_);
    setMaximumSize(kMaxWidth - kFrameWidth, kMaxHeight - kFrameHeight + menuHeight_);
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
    auto button = [this](const char* name, const QString& hint, int glyph, bool shown) {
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
        // The action is named after its button, so "OpenBtn" stands in a place called
        // "OpenBtnPlace" and the two can be told apart when looked up by object name.
        place->setObjectName(QString::fromLatin1(name) + QStringLiteral("Place"));
        place->setVisible(shown);
        return b;
    };

    // Called before the counter is added: a tool bar lays out its contents in the order they are
    // added, so the counter comes to the right of these buttons.
    BuildToolBar(*this, button);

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
    // Hidden through its action, since a tool bar ignores hide() on a widget it holds. The click
    // stays connected all the same.
    speedPlace->setVisible(false);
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
    // The order of adding sets the page numbers: Graphics is 0, Text 1 and Convert 2. The index
    // chosen below depends on it, and only Graphics is given contents here.
    Notebook->addWidget(graphics);
    Notebook->addWidget(text);
    Notebook->addWidget(convert);
    Notebook->setCurrentIndex(0);
    setCentralWidget(Notebook);

    auto* layout = new QVBoxLayout(graphics);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    ScrollBox = new TPictureView(graphics);
    layout->addWidget(ScrollBox);
    // Borrowed from the view, which must outlive every use of it; FormDestroy does not delete it.
    Image = ScrollBox->Picture();
    // Has to follow the creation of ScrollBox, which SetWorkspaceColor uses without a null check.
    SetWorkspaceColor(WorkspaceColorValue(Settings().WorkspaceColor));
}

// --- start-up and shut-down ---------------------------------------------------------------

void TMainForm::FormCreate() {
    SetScreenCursor(cursor::kArrow);
    // Tells FormDestroy that there is one override cursor to take back. Qt keeps these cursors on
    // a stack, so each one set needs exactly one restore.
    ownsCursor_ = true;
    setAcceptDrops(true);
    // The window owns these three through plain pointers until FormDestroy; a second call without
    // it in between would leak the first set.
    Items = new TNameList();
    SlfLibrary = new TSlf();
    StiImage = new TSti();
}

void TMainForm::FormDestroy() {
    // Playback ends before the image goes; a changed zoom is remembered.
    StopAnimation();
    SaveZoom();
    SaveGeometry();
    delete Items;
    // Cleared after deletion, like the other two pointers, so that a repeated call would delete
    // null, which does nothing.
    Items = nullptr;
    delete static_cast<TJa*>(SlfLibrary);
    SlfLibrary = nullptr;
    delete StiImage;
    StiImage = nullptr;
    if (ownsCursor_ && QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
    ownsCursor_ = false;
}

void TMainForm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Qt sends further show events, for example when a hidden window is shown again; without this
    // flag each would open the command line's path anew.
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
        // Without a path the caption is reset, with an empty name and -1 for both sizes, and the
        // Open dialog gets the remembered folder. Otherwise only the first argument is opened and
        // any others are ignored.
        if (arguments.isEmpty()) {
            UpdateCaption(std::string(), -1, -1);
            OpenDialogInitialDir = ToQt(ReadRememberedFolder());
        } else {
            const rc r = OpenPath(ToHost(arguments.first()));
            if (r != rc::kOk) ReportResult(r);
        }
    });
}

void TMainForm::OpenClick(QObject*) {
    Guarded(this, [&] {
        ItemIndex = -1;
        QString chosen;
        // A cancelled dialog ends the command here, before the current folder changes or anything
        // is opened.
        if (!Ui().OpenFile(this, OpenDialogInitialDir, kOpenFilter, chosen)) return;
        const std::string path = ToHost(chosen);
        // Choosing a file makes its folder the current one (the folder that
        // is browsed and remembered at exit).
        const std::string folder = ExtractFileDir(path, kHostDelims);
        // A path without a folder part yields an empty string; the current folder then stays as it
        // is.
        if (!folder.empty()) SetCurrentDir(folder);
        const rc r = OpenPath(path);
        if (r != rc::kOk) ReportResult(r);
    });
}

void TMainForm::ExitClick(QObject*) {
    Guarded(this, [&] { close(); });
}

// --- the hidden menu items --------------------------------------------------------------

void TMainForm::TransparentOldClick(QObject*) {}

void TMainForm::AllPagesinOneOldClick(QObject*) {}

void TMainForm::SetWorkspColor(QObject*) {}

// --- the picture view --------------------------------------------------------------------

void TMainForm::SetWorkspaceColor(std::uint32_t colour) { ScrollBox->SetWorkspaceColor(colour); }

std::uint32_t TMainForm::WorkspaceColor() const { return ScrollBox->WorkspaceColor(); }

void TMainForm::SpeedButton1Click(QObject*) {
    Guarded(this, [&] {
        // The bitmap is changed in place, behind the control's back, so Modified has to follow, as
        // it does after Paste.
        Image->Bitmap().SetPixelFormat(TPixelFormat::pf8bit);
        Image->Modified();
    });
}

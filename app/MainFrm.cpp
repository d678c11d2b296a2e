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
#include "app/ExportCommands.h"
#include "app/FullScreen.h"
#include "app/GalleryFit.h"
#include "app/Glyphs.h"
#include "app/SoldierColours.h"
#include "app/HostNames.h"
#include "app/StatusBar.h"
#include "app/Ui.h"
#include "platform/Paths.h"
#include "settings/PropFrm.h"
#include "settings/Settings.h"

namespace {

// The first entry names every kind OpenPath opens.
const QString kOpenFilter =
    QStringLiteral("*.bmp; *.sti; *.slf; *.png; *.pcx|*.bmp; *.sti; *.slf; *.png; *.pcx|*.*|*.*");

// The window as laid out: its client area at creation (tool bar and
// notebook) and its size limits, which count the window's frame. The
// limits allow a frame of 8 pixels across and 46 down, the menu bar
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

}  // namespace

// --- layout --------------------------------------------------------------------------------

TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QString::fromLatin1(kProgramTitle));
    // The window takes the keys itself; none of its controls takes the focus.
    setFocusPolicy(Qt::StrongFocus);
    setContextMenuPolicy(Qt::PreventContextMenu);
    mainMenu_ = new QMenuBar(this);
    mainMenu_->setObjectName(QStringLiteral("MainMenu"));
    setMenuBar(mainMenu_);
    browser_ = new TBrowser(this);
    CreateControls();
    actions_.Build(*this, *mainMenu_);

    menuHeight_ = mainMenu_->sizeHint().height();
    const QSize client(kClientWidth, kClientHeight + menuHeight_);
    ApplySizeLimits(false);
    resize(client);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
    setFocus();
    fullScreen_ = new TFullScreen(*this);
    galleryFit_ = std::make_unique<TGalleryFit>(
        *this, *fullScreen_, [this](bool grown) { ApplySizeLimits(grown || Settings().FreeWindowSize); });
    CreateOptions();
    FormCreate();
}

TMainForm::~TMainForm() { FormDestroy(); }

void TMainForm::ApplySizeLimits(bool free) {
    if (free) {
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        return;
    }
    setMinimumSize(kMinWidth - kFrameWidth, kMinHeight - kFrameHeight + menuHeight_);
    setMaximumSize(kMaxWidth - kFrameWidth, kMaxHeight - kFrameHeight + menuHeight_);
}

void TMainForm::CreateControls() {
    toolBar_ = new QToolBar(this);
    toolBar_->setObjectName(QStringLiteral("ToolBar"));
    toolBar_->setMovable(false);
    toolBar_->setFloatable(false);
    toolBar_->setIconSize(QSize(kGlyphSize, kGlyphSize));
    toolBar_->setContextMenuPolicy(Qt::PreventContextMenu);
    toolBar_->setFocusPolicy(Qt::NoFocus);
    toolBar_->setStyleSheet(QStringLiteral("QToolBar { spacing: 0px; padding: 0px; border: 0px; }"
                                           "QToolBar::separator { width: %1px; }")
                                .arg(kSeparatorWidth));
    addToolBar(Qt::TopToolBarArea, toolBar_);
    toolBar_->setFixedHeight(kToolBarHeight);

    // The button's QAction in the tool bar decides whether it is shown.
    auto button = [this](const char* name, const QString& hint, int glyph, bool shown) {
        auto* b = new QToolButton(toolBar_);
        b->setObjectName(QString::fromLatin1(name));
        b->setToolTip(hint);
        b->setProperty("ImageIndex", glyph);
        b->setIcon(QIcon(ToolGlyph(glyph)));
        b->setIconSize(QSize(kGlyphSize, kGlyphSize));
        b->setFixedSize(kButtonWidth, kButtonHeight);
        b->setAutoRaise(true);
        b->setFocusPolicy(Qt::NoFocus);
        QAction* place = toolBar_->addWidget(b);
        place->setObjectName(QString::fromLatin1(name) + QStringLiteral("Place"));
        place->setVisible(shown);
        return b;
    };

    actions_.BuildToolBar(*this, *toolBar_, button);

    countShower_ = new QLabel(toolBar_);
    countShower_->setObjectName(QStringLiteral("CountShower"));
    countShower_->setToolTip(QStringLiteral("Current directory index"));
    countShower_->setFixedSize(kCounterWidth, kCounterHeight);
    countShower_->setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
    countShower_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    countShower_->setAutoFillBackground(true);
    countShower_->setBackgroundRole(QPalette::Base);
    countShower_->setFocusPolicy(Qt::NoFocus);
    toolBar_->addWidget(countShower_)->setObjectName(QStringLiteral("CountShowerPlace"));

    auto* speedButton = new QToolButton(toolBar_);
    speedButton->setObjectName(QStringLiteral("SpeedButton1"));
    speedButton->setFixedSize(kButtonWidth, kButtonHeight);
    speedButton->setFocusPolicy(Qt::NoFocus);
    QAction* speedPlace = toolBar_->addWidget(speedButton);
    speedPlace->setObjectName(QStringLiteral("SpeedButton1Place"));
    speedPlace->setVisible(false);
    connect(speedButton, &QToolButton::clicked, this, [this, speedButton] { SpeedButton1Click(speedButton); });

    notebook_ = new QStackedWidget(this);
    notebook_->setObjectName(QStringLiteral("Notebook"));
    notebook_->setFocusPolicy(Qt::NoFocus);
    auto* graphics = new QWidget(notebook_);
    graphics->setObjectName(QStringLiteral("Graphics"));
    auto* text = new QWidget(notebook_);
    text->setObjectName(QStringLiteral("Text"));
    auto* convert = new QWidget(notebook_);
    convert->setObjectName(QStringLiteral("Convert"));
    notebook_->addWidget(graphics);
    notebook_->addWidget(text);
    notebook_->addWidget(convert);
    notebook_->setCurrentIndex(0);
    setCentralWidget(notebook_);

    auto* layout = new QVBoxLayout(graphics);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    view_ = new TPictureView(graphics);
    layout->addWidget(view_);
    image_ = view_->Picture();
    SetWorkspaceColor(WorkspaceColorValue(Settings().WorkspaceColor));
}

// --- start-up and shut-down ---------------------------------------------------------------

void TMainForm::FormCreate() {
    SetScreenCursor(cursor::kArrow);
    ownsCursor_ = true;
    setAcceptDrops(true);
    connect(browser_, &TBrowser::ListChanged, this, [this] { OnListChanged(); });
    connect(browser_, &TBrowser::ItemChanged, this, [this](rc result) { OnItemChanged(result); });
    connect(browser_, &TBrowser::PageChanged, this, [this] { OnPageChanged(); });
}

void TMainForm::FormDestroy() {
    // Playback ends before the image goes; a changed zoom is remembered.
    StopAnimation();
    SaveZoom();
    galleryFit_->Restore();  // the size remembered is the window's own, not the gallery's
    SaveGeometry();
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
            openDialogDir_ = ToQt(ReadRememberedFolder());
        } else {
            const rc r = OpenPath(ToHost(arguments.first()));
            if (r != rc::kOk) ReportResult(r);
        }
    });
}

void TMainForm::OpenClick(QObject*) {
    Guarded(this, [&] {
        browser_->Unselect();
        QString chosen;
        if (!Ui().OpenFile(this, openDialogDir_, kOpenFilter, chosen)) return;
        const std::string path = ToHost(chosen);
        // Choosing a file makes its folder the current one (the folder that
        // is browsed and remembered at exit).
        const std::string folder = ExtractFileDir(path, kHostDelims);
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

void TMainForm::SetWorkspaceColor(std::uint32_t colour) { view_->SetWorkspaceColor(colour); }

std::uint32_t TMainForm::WorkspaceColor() const { return view_->WorkspaceColor(); }

QAction* TMainForm::Action(const char* name) const { return actions_.Action(QString::fromLatin1(name)); }

void TMainForm::SpeedButton1Click(QObject*) {
    Guarded(this, [&] {
        image_->Bitmap().SetPixelFormat(TPixelFormat::pf8bit);
        image_->Modified();
    });
}

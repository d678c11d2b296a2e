// The main window's additions to its layout: the Picture menu after View,
// the status bar, the palette window, the playback timer, the window icon,
// the keys that the laid-out window leaves free, and the first and last file
// and page. Everything here starts switched off or out of the way, as the
// settings file says, so that the window, its keys and its menus behave as
// laid out until the user turns an addition on.
#include <QAction>
#include <QActionGroup>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScrollArea>
#include <QStatusBar>
#include <QTimer>

#include "app/MainFrm.h"
#include "app/PaletteFrm.h"
#include "app/Ui.h"
#include "formats/Sti.h"
#include "settings/Settings.h"

namespace {

// The program's icon, compiled in from data/icons (app/icons.qrc).
const QString kIconPath = QStringLiteral(":/icons/velmora-%1.png");
constexpr int kIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

}  // namespace

// Q_INIT_RESOURCE declares the resource's loader, which lives outside any
// namespace; the resource sits in a static library, so it is loaded by hand.
static QIcon ProgramIcon() {
    Q_INIT_RESOURCE(icons);
    QIcon icon;
    for (int size : kIconSizes) icon.addFile(kIconPath.arg(size), QSize(size, size));
    return icon;
}

void TMainForm::CreateExtras() {
    setWindowIcon(ProgramIcon());

    auto item = [this](QMenu* menu, const char* name, const QString& caption, bool checkable = false) {
        QAction* action = menu->addAction(caption);
        action->setObjectName(QString::fromLatin1(name));
        action->setCheckable(checkable);
        return action;
    };
    // The menu stands between View and the help menu.
    PictureMenu = new QMenu(QStringLiteral("&Picture"), MainMenu);
    PictureMenu->setObjectName(QStringLiteral("PictureMenu"));
    MainMenu->insertMenu(Help->menuAction(), PictureMenu);
    // The text after a tab is the key, shown right-aligned; the window
    // serves the keys itself (ExtraKeyDown), no shortcut is bound.
    ZoomIn = item(PictureMenu, "ZoomIn", QStringLiteral("Zoom &In\t+"));
    ZoomOut = item(PictureMenu, "ZoomOut", QStringLiteral("Zoom &Out\t-"));
    ActualSize = item(PictureMenu, "ActualSize", QStringLiteral("&Actual Size\t0"));
    FitToWindow = item(PictureMenu, "FitToWindow", QStringLiteral("&Fit to Window\tF"), true);
    PictureMenu->addSeparator();
    Play = item(PictureMenu, "Play", QStringLiteral("&Play Pages\tP"), true);
    FrameRateMenu = PictureMenu->addMenu(QStringLiteral("Frame &Rate"));
    FrameRateMenu->setObjectName(QStringLiteral("FrameRateMenu"));
    auto* rates = new QActionGroup(FrameRateMenu);
    rates->setExclusive(true);
    for (int rate : kFrameRates) {
        QAction* r = item(FrameRateMenu, "", QStringLiteral("%1 a second").arg(rate), true);
        r->setObjectName(QStringLiteral("FrameRate%1").arg(rate));
        r->setData(rate);
        rates->addAction(r);
        connect(r, &QAction::triggered, this, [this, rate] { FrameRateClick(rate); });
    }
    PictureMenu->addSeparator();
    Checkerboard = item(PictureMenu, "Checkerboard", QStringLiteral("&Checkerboard Behind See-through Pixels"), true);
    FreeWindowSize = item(PictureMenu, "FreeWindowSize", QStringLiteral("Free Window &Size"), true);
    ShowStatusBar = item(PictureMenu, "ShowStatusBar", QStringLiteral("Status &Bar"), true);
    ShowPalette = item(PictureMenu, "ShowPalette", QStringLiteral("Pa&lette\tL"), true);
    PictureMenu->addSeparator();
    FirstFile = item(PictureMenu, "FirstFile", QStringLiteral("Fi&rst File\tHome"));
    LastFile = item(PictureMenu, "LastFile", QStringLiteral("Las&t File\tEnd"));
    FirstPage = item(PictureMenu, "FirstPage", QStringLiteral("First Pa&ge\tCtrl+Home"));
    LastPage = item(PictureMenu, "LastPage", QStringLiteral("Last Pag&e\tCtrl+End"));

    connect(ZoomIn, &QAction::triggered, this, [this] { ZoomInClick(ZoomIn); });
    connect(ZoomOut, &QAction::triggered, this, [this] { ZoomOutClick(ZoomOut); });
    connect(ActualSize, &QAction::triggered, this, [this] { ActualSizeClick(ActualSize); });
    connect(FitToWindow, &QAction::triggered, this, [this] { FitToWindowClick(FitToWindow); });
    connect(Play, &QAction::triggered, this, [this] { PlayClick(Play); });
    connect(Checkerboard, &QAction::triggered, this, [this] { CheckerboardClick(Checkerboard); });
    connect(FreeWindowSize, &QAction::triggered, this, [this] { FreeWindowSizeClick(FreeWindowSize); });
    connect(ShowStatusBar, &QAction::triggered, this, [this] { StatusBarClick(ShowStatusBar); });
    connect(ShowPalette, &QAction::triggered, this, [this] { PaletteClick(ShowPalette); });
    for (QAction* a : {FirstFile, LastFile, FirstPage, LastPage})
        connect(a, &QAction::triggered, this, [this, a] { FirstLastClick(a); });

    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusBar->setSizeGripEnabled(false);
    StatusBar->setFocusPolicy(Qt::NoFocus);
    StatusLine = new QLabel(StatusBar);
    StatusLine->setObjectName(QStringLiteral("StatusLine"));
    StatusLine->setFocusPolicy(Qt::NoFocus);
    StatusBar->addWidget(StatusLine, 1);
    setStatusBar(StatusBar);
    StatusBar->hide();

    PaletteForm = new TPaletteForm(this);
    connect(PaletteForm, &TPaletteForm::Closed, this, [this] { ShowPalette->setChecked(false); });

    AnimationTimer = new QTimer(this);
    AnimationTimer->setObjectName(QStringLiteral("AnimationTimer"));
    AnimationTimer->setTimerType(Qt::PreciseTimer);
    connect(AnimationTimer, &QTimer::timeout, this, [this] { Guarded(this, [this] { AnimationFrame(); }); });

    // The pointer over the picture feeds the status bar and the palette
    // window; the viewport's size is the box that fitting fills; Ctrl and
    // the wheel zoom.
    connect(Image, &TImage::MouseMove, this, [this](Qt::MouseButtons, Qt::KeyboardModifiers, int x, int y) {
        pointer_ = Image->PicturePixel(QPoint(x, y));
        UpdateStatus();
    });
    Image->installEventFilter(this);
    ScrollBox->viewport()->installEventFilter(this);

    CreateGallery();
    Guarded(nullptr, [this] { ViewSettings = ReadViewOptions(); });
    ApplyOptions();
}

void TMainForm::ApplyOptions() {
    Checkerboard->setChecked(ViewSettings.Checkerboard);
    Image->SetCheckerboard(ViewSettings.Checkerboard);
    FreeWindowSize->setChecked(ViewSettings.FreeWindowSize);
    if (ViewSettings.FreeWindowSize) ApplySizeLimits(true);
    ShowStatusBar->setChecked(ViewSettings.StatusBar);
    StatusBar->setVisible(ViewSettings.StatusBar);
    for (QAction* rate : FrameRateMenu->actions()) rate->setChecked(rate->data().toInt() == ViewSettings.FrameRate);
    Image->SetZoom(ViewSettings.Zoom);
    FitToWindow->setChecked(ViewSettings.FitToWindow);
    Image->SetFitBox(ScrollBox->maximumViewportSize());
    Image->SetFit(ViewSettings.FitToWindow);
    UpdateStatus();
}

bool TMainForm::ExtraKeyDown(int key, Qt::KeyboardModifiers shift) {
    // Shift is part of typing "+" on many keyboards; Ctrl and Alt belong to
    // other commands, except with Home and End.
    const bool commandHeld = (shift & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) != 0;
    const bool modified = (shift & (Qt::ShiftModifier | Qt::ControlModifier)) != 0;
    switch (key) {
        case Qt::Key_Home:
            FirstLastClick(modified ? FirstPage : FirstFile);
            return true;
        case Qt::Key_End:
            FirstLastClick(modified ? LastPage : LastFile);
            return true;
        default:
            break;
    }
    if (commandHeld) return false;
    switch (key) {
        case Qt::Key_Plus:
        case Qt::Key_Equal:
            ZoomInClick(ZoomIn);
            return true;
        case Qt::Key_Minus:
            ZoomOutClick(ZoomOut);
            return true;
        case Qt::Key_0:
            ActualSizeClick(ActualSize);
            return true;
        case Qt::Key_F:
            FitToWindow->setChecked(!FitToWindow->isChecked());
            FitToWindowClick(FitToWindow);
            return true;
        case Qt::Key_P:
            PlayClick(Play);
            return true;
        case Qt::Key_L:
            ShowPalette->setChecked(!ShowPalette->isChecked());
            PaletteClick(ShowPalette);
            return true;
        case Qt::Key_G:
            GalleryClick((shift & Qt::ShiftModifier) != 0);
            return true;
        default:
            return false;
    }
}

void TMainForm::FirstLastClick(QObject* sender) {
    Guarded(this, [&] {
        StopAnimation();
        if (sender == FirstFile || sender == LastFile) {
            // As the file steps: nothing to step through with fewer than two.
            const int count = Items->Count();
            if (count < 2) return;
            const int target = sender == FirstFile ? 0 : count - 1;
            if (target == ItemIndex) return;
            ItemIndex = target;
            ShowItem();
            return;
        }
        // As the page steps: not for a BMP, the sheet or an image of one page.
        const int count = StiImage->Pages.Count();
        if (Mode == mode::kPictureFolder || Settings().AllPagesinOne || count < 2) return;
        const int target = sender == FirstPage ? 0 : count - 1;
        if (target == PageIndex) return;
        PageIndex = target;
        ShowPage();
    });
}

void TMainForm::CheckerboardClick(QObject*) {
    Guarded(this, [this] {
        ViewSettings.Checkerboard = Checkerboard->isChecked();
        Image->SetCheckerboard(ViewSettings.Checkerboard);
        WriteViewOption(viewkey::kCheckerboard, ViewSettings.Checkerboard);
    });
}

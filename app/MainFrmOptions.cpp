// The main window's options beyond its layout: the status bar, the palette
// window, the playback timer and the window icon are made here, and the
// Picture menu's switches take their state from the settings store.
// Everything starts switched off or out of the way, as the settings file
// says, so that the window, its keys and its menus behave as laid out until
// the user turns an addition on.
#include <QAction>
#include <QActionGroup>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScrollArea>
#include <QStatusBar>
#include <QTimer>

#include "app/MainActions.h"
#include "app/MainFrm.h"
#include "settings/PropFrm.h"
#include "settings/Settings.h"
#include "app/PaletteFrm.h"
#include "app/ProgramIcon.h"
#include "app/Ui.h"
#include "formats/Sti.h"
#include "settings/Settings.h"

void TMainForm::CreateOptions() {
    setWindowIcon(ProgramIcon());

    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusBar->setSizeGripEnabled(false);
    StatusBar->setFocusPolicy(Qt::NoFocus);
    StatusLine = new QLabel(StatusBar);
    StatusLine->setObjectName(QStringLiteral("StatusLine"));
    StatusLine->setFocusPolicy(Qt::NoFocus);
    // However long its text, the status line never widens the window: the
    // text is cut at the window's edge. It takes the width its text needs
    // first; check's problems beside it get what is left, so they never cut
    // the pixel, page and zoom short.
    // (A minimum of 0 would mean "unset", and the layout would take the
    // whole text's width as the least the window may have.)
    StatusLine->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    StatusLine->setMinimumWidth(1);
    StatusBar->addWidget(StatusLine, 0);
    StatusCheck = new QLabel(StatusBar);
    StatusCheck->setObjectName(QStringLiteral("StatusCheck"));
    StatusCheck->setFocusPolicy(Qt::NoFocus);
    StatusCheck->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    StatusCheck->setMinimumWidth(0);
    StatusCheck->hide();
    StatusBar->addWidget(StatusCheck, 1);
    setStatusBar(StatusBar);
    StatusBar->hide();

    PaletteForm = new TPaletteForm(this);
    connect(PaletteForm, &TPaletteForm::Closed, this, [this] { ShowPalette->setChecked(false); });

    AnimationTimer = new QTimer(this);
    AnimationTimer->setObjectName(QStringLiteral("AnimationTimer"));
    AnimationTimer->setTimerType(Qt::PreciseTimer);
    connect(AnimationTimer, &QTimer::timeout, this, [this] { Guarded(this, [this] { AnimationFrame(); }); });

    // The pointer over the picture feeds the status bar and the palette
    // window; Ctrl and the wheel zoom.
    connect(ScrollBox, &TPictureView::PointerMoved, this, [this] { UpdateStatus(); });
    connect(ScrollBox, &TPictureView::Resized, this, [this] { UpdateStatus(); });
    connect(ScrollBox, &TPictureView::WheelZoom, this, [this](int direction, QPoint at) {
        Guarded(this, [&] { ZoomAbout(NextZoomStep(Image->Scale(), direction), at); });
    });

    ApplyOptions();
}

void TMainForm::ApplyOptions() {
    CheckFromSettings(*this);
    ScrollBox->SetCheckerboard(Settings().Checkerboard);
    if (Settings().FreeWindowSize) ApplySizeLimits(true);
    if (Settings().RememberRecent) UpdateRecentMenu();
    RestoreGeometry();
    ScrollBox->SetLeftButtonPans(Settings().LeftButtonPans);
    StatusBar->setVisible(Settings().StatusBar);
    for (QAction* rate : FrameRateMenu->actions()) rate->setChecked(rate->data().toInt() == Settings().FrameRate);
    ScrollBox->SetFit(Settings().FitToWindow, Settings().Zoom);
    UpdateStatus();
}

void TMainForm::CheckerboardClick(QObject*) {
    Guarded(this, [this] {
        Settings().Checkerboard = Checkerboard->isChecked();
        ScrollBox->SetCheckerboard(Settings().Checkerboard);
        ReportSettingsFailure(this, WriteSetting(viewkey::kCheckerboard));
    });
}

void TMainForm::LeftButtonPansClick(QObject*) {
    Guarded(this, [this] {
        Settings().LeftButtonPans = LeftButtonPans->isChecked();
        ScrollBox->SetLeftButtonPans(Settings().LeftButtonPans);
        ReportSettingsFailure(this, WriteSetting(viewkey::kLeftButtonPans));
    });
}

// The main window's options beyond its layout: the status bar, the palette
// window, playback, recent files, the export commands and the window icon
// are made here, and the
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

#include "app/MainActions.h"
#include "app/MainFrm.h"
#include "settings/PropFrm.h"
#include "settings/Settings.h"
#include "app/ExportCommands.h"
#include "app/PaletteFrm.h"
#include "app/Playback.h"
#include "app/RecentFiles.h"
#include "app/StatusBar.h"
#include "app/ProgramIcon.h"
#include "app/Ui.h"
#include "app/ViewOptions.h"
#include "formats/Sti.h"
#include "settings/Settings.h"

void TMainForm::CreateOptions() {
    setWindowIcon(ProgramIcon());

    status_ = std::make_unique<TStatusBar>(*this);

    paletteForm_ = new TPaletteForm(this);
    connect(paletteForm_, &TPaletteForm::Closed, this, [this] { Action("ShowPalette")->setChecked(false); });

    playback_ = new TPlayback(*browser_, this);
    connect(playback_, &TPlayback::Stopped, this, [this] { Action("Play")->setChecked(false); });

    recent_ = new TRecentFiles(this, *actions_.Menu(QStringLiteral("File")), Action("N1"));
    connect(recent_, &TRecentFiles::Chosen, this, [this](const std::string& path) { OpenRecent(path); });

    export_ = std::make_unique<TExportCommands>(this);

    // The pointer over the picture feeds the status bar and the palette
    // window; Ctrl and the wheel zoom.
    connect(view_, &TPictureView::PointerMoved, this, [this] { UpdateStatus(); });
    connect(view_, &TPictureView::Resized, this, [this] { UpdateStatus(); });
    connect(view_, &TPictureView::WheelZoom, this, [this](int direction, QPoint at) {
        Guarded(this, [&] { ZoomAbout(NextZoomStep(image_->Scale(), direction), at); });
    });

    ApplyOptions();
}

void TMainForm::ApplyOptions() {
    actions_.CheckFromSettings();
    view_->SetCheckerboard(Settings().Checkerboard);
    if (Settings().FreeWindowSize) ApplySizeLimits(true);
    if (Settings().RememberRecent) recent_->Update();
    RestoreGeometry();
    view_->SetLeftButtonPans(Settings().LeftButtonPans);
    status_->SetVisible(Settings().StatusBar);
    for (QAction* rate : actions_.Menu(QStringLiteral("FrameRateMenu"))->actions())
        rate->setChecked(rate->data().toInt() == Settings().FrameRate);
    view_->SetFit(Settings().FitToWindow, Settings().Zoom);
    UpdateStatus();
}

void TMainForm::CheckerboardClick(QObject*) {
    Guarded(this, [this] {
        Settings().Checkerboard = Action("Checkerboard")->isChecked();
        view_->SetCheckerboard(Settings().Checkerboard);
        ReportSettingsFailure(this, WriteSetting(viewkey::kCheckerboard));
    });
}

void TMainForm::LeftButtonPansClick(QObject*) {
    Guarded(this, [this] {
        Settings().LeftButtonPans = Action("LeftButtonPans")->isChecked();
        view_->SetLeftButtonPans(Settings().LeftButtonPans);
        ReportSettingsFailure(this, WriteSetting(viewkey::kLeftButtonPans));
    });
}

// The main window's zoom and its free window size. The zoom is the picture
// control's: a whole factor or fitted to the scroll box; it stays as the
// user steps through pages and files, and Save as and Copy take the picture
// at its own size whatever the zoom. The factor is remembered at exit, the
// checked items at once.
#include <QEvent>
#include <QAction>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QWheelEvent>
#include <cmath>

#include "app/FullScreen.h"
#include "app/GalleryFit.h"
#include "app/GalleryView.h"
#include "app/MainFrm.h"
#include "settings/PropFrm.h"
#include "settings/Settings.h"
#include "app/Ui.h"
#include "app/ViewOptions.h"

void TMainForm::ZoomInClick(QObject*) {
    Guarded(this, [this] { ZoomAbout(NextZoomStep(image_->Scale(), +1), view_->viewport()->rect().center()); });
}

void TMainForm::ZoomOutClick(QObject*) {
    Guarded(this, [this] { ZoomAbout(NextZoomStep(image_->Scale(), -1), view_->viewport()->rect().center()); });
}

void TMainForm::ActualSizeClick(QObject*) {
    Guarded(this, [this] { ZoomAbout(kMinZoom, view_->viewport()->rect().center()); });
}

void TMainForm::FitToWindowClick(QObject*) {
    Guarded(this, [this] {
        Settings().FitToWindow = Action("FitToWindow")->isChecked();
        view_->SetFit(Settings().FitToWindow, Settings().Zoom);
        UpdateStatus();
        ReportSettingsFailure(this, WriteSetting(viewkey::kFitToWindow));
    });
}

void TMainForm::ZoomAbout(int factor, QPoint anchor) {
    factor = std::clamp(factor, kMinZoom, kMaxZoom);
    const bool wasFit = Settings().FitToWindow;
    if (factor == Settings().Zoom && !wasFit) return;
    Settings().Zoom = factor;
    zoomDirty_ = true;
    if (wasFit) {
        Settings().FitToWindow = false;
        Action("FitToWindow")->setChecked(false);
    }
    view_->ZoomAbout(factor, anchor);
    UpdateStatus();
    if (wasFit) ReportSettingsFailure(this, WriteSetting(viewkey::kFitToWindow));
}

void TMainForm::SaveZoom() {
    if (!zoomDirty_) return;
    zoomDirty_ = false;
    ReportSettingsFailure(nullptr, WriteSetting(viewkey::kZoom));
}

void TMainForm::FreeWindowSizeClick(QObject*) {
    Guarded(this, [this] {
        Settings().FreeWindowSize = Action("FreeWindowSize")->isChecked();
        ApplySizeLimits(Settings().FreeWindowSize);
        ReportSettingsFailure(this, WriteSetting(viewkey::kFreeWindowSize));
    });
}

void TMainForm::FullScreenClick(QObject*) {
    Guarded(this, [this] {
        if (Action("FullScreen")->isChecked()) {
            // The size limits of the window as laid out do not hold the screen.
            ApplySizeLimits(true);
            fullScreen_->Enter();
            return;
        }
        // Back at the place and size the window had.
        fullScreen_->Leave([this] { ApplySizeLimits(Settings().FreeWindowSize || galleryFit_->Grown()); });
        if (GalleryShown()) galleryFit_->Fit(*gallery_, *gallery_->Grid, statusBar());
    });
}

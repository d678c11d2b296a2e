// The main window's zoom and its free window size. The zoom is the picture
// control's: a whole factor or fitted to the scroll box; it stays as the
// user steps through pages and files, and Save as and Copy take the picture
// at its own size whatever the zoom. The factor is remembered at exit, the
// checked items at once.
#include <QEvent>
#include <QAction>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>
#include <cmath>

#include "app/MainFrm.h"
#include "app/Ui.h"


void TMainForm::ZoomInClick(QObject*) {
    Guarded(this, [this] { ZoomAbout(NextZoomStep(Image->Scale(), +1), ScrollBox->viewport()->rect().center()); });
}

void TMainForm::ZoomOutClick(QObject*) {
    Guarded(this, [this] { ZoomAbout(NextZoomStep(Image->Scale(), -1), ScrollBox->viewport()->rect().center()); });
}

void TMainForm::ActualSizeClick(QObject*) {
    Guarded(this, [this] { ZoomAbout(kMinZoom, ScrollBox->viewport()->rect().center()); });
}

void TMainForm::FitToWindowClick(QObject*) {
    Guarded(this, [this] {
        ViewSettings.FitToWindow = FitToWindow->isChecked();
        ScrollBox->SetFit(ViewSettings.FitToWindow, ViewSettings.Zoom);
        UpdateStatus();
        WriteViewOption(viewkey::kFitToWindow, ViewSettings.FitToWindow);
    });
}

void TMainForm::ZoomAbout(int factor, QPoint anchor) {
    factor = std::clamp(factor, kMinZoom, kMaxZoom);
    const bool wasFit = ViewSettings.FitToWindow;
    if (factor == ViewSettings.Zoom && !wasFit) return;
    ViewSettings.Zoom = factor;
    zoomDirty_ = true;
    if (wasFit) {
        ViewSettings.FitToWindow = false;
        FitToWindow->setChecked(false);
    }
    ScrollBox->ZoomAbout(factor, anchor);
    UpdateStatus();
    if (wasFit) WriteViewOption(viewkey::kFitToWindow, false);
}

void TMainForm::SaveZoom() {
    if (!zoomDirty_) return;
    zoomDirty_ = false;
    WriteViewOption(viewkey::kZoom, ViewSettings.Zoom);
}

void TMainForm::FreeWindowSizeClick(QObject*) {
    Guarded(this, [this] {
        ViewSettings.FreeWindowSize = FreeWindowSize->isChecked();
        ApplySizeLimits(ViewSettings.FreeWindowSize);
        WriteViewOption(viewkey::kFreeWindowSize, ViewSettings.FreeWindowSize);
    });
}

void TMainForm::FullScreenClick(QObject*) {
    Guarded(this, [this] {
        if (FullScreen->isChecked()) {
            // The size limits of the window as laid out do not hold the screen.
            ApplySizeLimits(true);
            showFullScreen();
            return;
        }
        showNormal();
        ApplySizeLimits(ViewSettings.FreeWindowSize);
    });
}

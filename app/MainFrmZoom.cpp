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

namespace {
// One notch of a mouse wheel, in the units of QWheelEvent::angleDelta.
constexpr int kWheelNotch = 120;
}  // namespace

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
        Image->SetFitBox(ScrollBox->maximumViewportSize());
        if (ViewSettings.FitToWindow)
            Image->SetFit(true);
        else
            Image->SetZoom(ViewSettings.Zoom);
        UpdateStatus();
        WriteViewOption(viewkey::kFitToWindow, ViewSettings.FitToWindow);
    });
}

void TMainForm::ZoomAbout(int factor, QPoint anchor) {
    factor = std::clamp(factor, kMinZoom, kMaxZoom);
    // The picture point under the anchor, in picture pixels (fractions kept).
    const double before = Image->Scale();
    const QPointF point = QPointF(anchor - Image->pos()) / before;
    const bool wasFit = ViewSettings.FitToWindow;
    if (factor == ViewSettings.Zoom && !wasFit) return;
    ViewSettings.Zoom = factor;
    zoomDirty_ = true;
    if (wasFit) {
        ViewSettings.FitToWindow = false;
        FitToWindow->setChecked(false);
    }
    Image->SetZoom(factor);
    // The control has its new size and the scroll bars their new ranges:
    // scroll so that the point lands under the anchor again.
    const double after = Image->Scale();
    ScrollBox->horizontalScrollBar()->setValue(int(std::lround(point.x() * after - anchor.x())));
    ScrollBox->verticalScrollBar()->setValue(int(std::lround(point.y() * after - anchor.y())));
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

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
    if (ScrollBox && watched == ScrollBox->viewport()) {
        if (event->type() == QEvent::Resize) {
            Image->SetFitBox(ScrollBox->maximumViewportSize());
            UpdateStatus();
        } else if (event->type() == QEvent::Wheel) {
            auto* wheel = static_cast<QWheelEvent*>(event);
            if (wheel->modifiers() & Qt::ControlModifier) {
                // Ctrl and the wheel zoom about the pointer, a step a notch;
                // finer wheels add up to notches.
                wheelSteps_ += wheel->angleDelta().y();
                const QPoint at = wheel->position().toPoint();
                Guarded(this, [&] {
                    while (wheelSteps_ >= kWheelNotch) {
                        wheelSteps_ -= kWheelNotch;
                        ZoomAbout(NextZoomStep(Image->Scale(), +1), at);
                    }
                    while (wheelSteps_ <= -kWheelNotch) {
                        wheelSteps_ += kWheelNotch;
                        ZoomAbout(NextZoomStep(Image->Scale(), -1), at);
                    }
                });
                wheel->accept();
                return true;
            }
        }
    } else if (watched == Image && event->type() == QEvent::Leave) {
        pointer_ = QPoint(-1, -1);
        UpdateStatus();
    }
    return QMainWindow::eventFilter(watched, event);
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

// The picture view: the scroll box, its picture control, zoom, panning and
// the wheel.
#include "app/PictureView.h"

#include <QEvent>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "app/BrokenMark.h"
#include "app/Glyphs.h"
#include "app/ViewOptions.h"

namespace {
// One notch of a mouse wheel, in the units of QWheelEvent::angleDelta.
constexpr int kWheelNotch = 120;
}  // namespace

TPictureView::TPictureView(QWidget* parent) : QScrollArea(parent) {
    setObjectName(QStringLiteral("ScrollBox"));
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::NoFocus);
    setWidgetResizable(false);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);

    image_ = new TImage();
    image_->setObjectName(QStringLiteral("Image"));
    setWidget(image_);
    // The scroll area makes its widget paint a background; the picture must
    // let the workspace colour show through its transparent pixels.
    image_->setAutoFillBackground(false);
    SetWorkspaceColor(workspaceColor_);

    connect(image_, &TImage::MouseDown, this,
            [this](Qt::MouseButton b, Qt::KeyboardModifiers s, int x, int y) { MouseDown(b, s, x, y); });
    connect(image_, &TImage::MouseMove, this, [this](Qt::MouseButtons b, Qt::KeyboardModifiers s, int x, int y) {
        MouseMove(b, s, x, y);
        pointer_ = image_->PicturePixel(QPoint(x, y));
        emit PointerMoved();
    });
    connect(image_, &TImage::MouseUp, this,
            [this](Qt::MouseButton b, Qt::KeyboardModifiers s, int x, int y) { MouseUp(b, s, x, y); });
    image_->installEventFilter(this);
    viewport()->installEventFilter(this);
    // Another picture takes the mark's place.
    connect(image_, &TImage::Changed, this, [this] {
        if (broken_) broken_->hide();
    });
}

void TPictureView::ShowBroken(const QString& text) {
    if (!broken_) broken_ = new TBrokenMark(viewport());
    broken_->SetText(text);
    broken_->setGeometry(viewport()->rect());
    broken_->show();
    broken_->raise();
}

QString TPictureView::BrokenText() const { return broken_ && !broken_->isHidden() ? broken_->Text() : QString(); }

void TPictureView::SetWorkspaceColor(std::uint32_t colour) {
    workspaceColor_ = colour;
    const QColor c(int(colour & 0xFF), int((colour >> 8) & 0xFF), int((colour >> 16) & 0xFF));
    QWidget* area = viewport();
    QPalette palette = area->palette();
    palette.setColor(QPalette::Window, c);
    palette.setColor(QPalette::Base, c);
    area->setPalette(palette);
    area->setBackgroundRole(QPalette::Window);
    area->setAutoFillBackground(true);
    // The corner between the two scroll bars shows the scroll box's own background.
    QPalette own = this->palette();
    own.setColor(QPalette::Window, c);
    setPalette(own);
    area->update();
}

// --- zoom ------------------------------------------------------------------------------

void TPictureView::ZoomAbout(int factor, QPoint anchor) {
    // The picture point under the anchor, in picture pixels (fractions kept).
    const QPointF point = QPointF(anchor - image_->pos()) / image_->Scale();
    image_->SetZoom(std::clamp(factor, kMinZoom, kMaxZoom));
    Place();
    // The control has its new size and the scroll bars their new ranges:
    // scroll so that the point lands under the anchor again.
    const double after = image_->Scale();
    horizontalScrollBar()->setValue(int(std::lround(point.x() * after - anchor.x())));
    verticalScrollBar()->setValue(int(std::lround(point.y() * after - anchor.y())));
}

void TPictureView::SetFit(bool on, int factor) {
    image_->SetFitBox(maximumViewportSize());
    if (on)
        image_->SetFit(true);
    else
        image_->SetZoom(std::clamp(factor, kMinZoom, kMaxZoom));
    Place();
}

void TPictureView::SetCheckerboard(bool on) { image_->SetCheckerboard(on); }

void TPictureView::ShowFromTopLeft() {
    horizontalScrollBar()->setValue(0);
    verticalScrollBar()->setValue(0);
}

void TPictureView::Place() {
    const bool centred = image_->Fit() || image_->Zoom() > kMinZoom;
    const Qt::Alignment wanted = centred ? Qt::AlignCenter : (Qt::AlignLeft | Qt::AlignTop);
    if (alignment() != wanted) setAlignment(wanted);
}

void TPictureView::UpdatePointer() {
    if (image_->underMouse()) pointer_ = image_->PicturePixel(image_->mapFromGlobal(QCursor::pos()));
}

// --- panning ---------------------------------------------------------------------------

bool TPictureView::PanButton(Qt::MouseButtons buttons) const {
    return (buttons & Qt::RightButton) || (leftButtonPans_ && (buttons & Qt::LeftButton));
}

void TPictureView::MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers, int x, int y) {
    if (!PanButton(button)) return;
    panStart_ = QPoint(x, y);
    panning_ = true;
    SetScreenCursor(cursor::kHand);
}

void TPictureView::MouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers, int x, int y) {
    if (PanButton(buttons)) {
        if (!panning_) return;
        // The scroll bars keep their values within their ranges.
        QScrollBar* across = horizontalScrollBar();
        QScrollBar* down = verticalScrollBar();
        across->setValue(panStart_.x() - x + across->value());
        down->setValue(panStart_.y() - y + down->value());
    } else {
        panning_ = false;
        SetScreenCursor(cursor::kArrow);
    }
}

void TPictureView::MouseUp(Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
    if (!panning_) return;
    panning_ = false;
    SetScreenCursor(cursor::kArrow);
}

// --- the viewport's size, the wheel and the pointer leaving ------------------------------

bool TPictureView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == viewport()) {
        if (event->type() == QEvent::Resize) {
            if (broken_) broken_->setGeometry(viewport()->rect());
            image_->SetFitBox(maximumViewportSize());
            emit Resized();
        } else if (event->type() == QEvent::Wheel) {
            auto* wheel = static_cast<QWheelEvent*>(event);
            if (wheel->modifiers() & Qt::ControlModifier) {
                // Ctrl and the wheel zoom about the pointer, a step a notch;
                // finer wheels add up to notches.
                wheelSteps_ += wheel->angleDelta().y();
                const QPoint at = wheel->position().toPoint();
                while (wheelSteps_ >= kWheelNotch) {
                    wheelSteps_ -= kWheelNotch;
                    emit WheelZoom(+1, at);
                }
                while (wheelSteps_ <= -kWheelNotch) {
                    wheelSteps_ += kWheelNotch;
                    emit WheelZoom(-1, at);
                }
                wheel->accept();
                return true;
            }
        }
    } else if (watched == image_ && event->type() == QEvent::Leave) {
        pointer_ = QPoint(-1, -1);
        emit PointerMoved();
    }
    return QScrollArea::eventFilter(watched, event);
}

// The main window's picture area: the workspace colour behind the picture,
// panning with the right mouse button, and the hidden button that changes
// the picture's pixel format.
#include <QScrollArea>
#include <QScrollBar>

#include "app/MainFrm.h"
#include "app/Ui.h"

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

// --- panning ---------------------------------------------------------------------------

void TMainForm::ImageMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers, int x, int y) {
    Guarded(this, [&] {
        if (button != Qt::RightButton) return;
        PanStartX = x;
        PanStartY = y;
        Panning = true;
        SetScreenCursor(cursor::kHand);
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
            SetScreenCursor(cursor::kArrow);
        }
    });
}

void TMainForm::ImageMouseUp(Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
    Guarded(this, [&] {
        if (!Panning) return;
        Panning = false;
        SetScreenCursor(cursor::kArrow);
    });
}

void TMainForm::SpeedButton1Click(QObject*) {
    Guarded(this, [&] {
        Image->Bitmap().SetPixelFormat(TPixelFormat::pf8bit);
        Image->Modified();
    });
}

// The window while the gallery shows (GalleryFit.h).
#include "app/GalleryFit.h"

#include <QLayout>
#include <QScreen>
#include <QScrollBar>
#include <QWidget>
#include <algorithm>

#include "app/FullScreen.h"
#include "app/GalleryView.h"

// Works on the rectangle with its frame and strips the frame again at the end. In an area 1000
// wide from 0, a framed window at 700, 250 wide and growing by 200, becomes 450 wide and moves
// left to 550.
QRect GrownPlace(const QRect& place, QSize grow, const QMargins& frame, const QRect& area) {
    const QRect framed = place.marginsAdded(frame);
    // The outer max keeps a window already wider than the area from shrinking: 1100 in an area of
    // 1000 stays 1100.
    const int width = std::max(framed.width(), std::min(framed.width() + std::max(0, grow.width()), area.width()));
    const int height = std::max(framed.height(), std::min(framed.height() + std::max(0, grow.height()), area.height()));
    int left = framed.left();
    int top = framed.top();
    // Moved back into the area as far as the growth pushed it out, but a
    // window already beyond an edge is not pulled across the other one.
    if (left + width > area.left() + area.width()) left = std::max(area.left(), area.left() + area.width() - width);
    if (top + height > area.top() + area.height()) top = std::max(area.top(), area.top() + area.height() - height);
    left = std::min(left, framed.left());
    top = std::min(top, framed.top());
    return QRect(left, top, width, height).marginsRemoved(frame);
}

QSize GalleryGrowth(QSize cell, QSize have, int scrollBar, int textWanted, int textHave) {
    // The grid and the status bar share the window's width, so the larger lack counts, not the
    // sum. Cells of 150, a scroll bar of 15 and 500 at hand lack 115; a text lacking 120 makes the
    // growth 120.
    const int gridWidth = kGalleryFitColumns * cell.width() + scrollBar - have.width();
    return {std::max({0, gridWidth, textWanted - textHave}), std::max(0, cell.height() - have.height())};
}

TGalleryFit::TGalleryFit(QWidget& window, TFullScreen& fullScreen, std::function<void(bool grown)> applyLimits)
    : window_(window), fullScreen_(fullScreen), applyLimits_(std::move(applyLimits)) {}

void TGalleryFit::Fit(QWidget& gallery, const TGalleryGrid& grid, const QWidget* statusBar) {
    if (fullScreen_.Active() || (window_.windowState() & (Qt::WindowMaximized | Qt::WindowMinimized))) return;
    // The sizes below as the window's present size lays them out.
    if (QLayout* layout = window_.layout()) layout->activate();
    if (QLayout* layout = gallery.layout()) layout->activate();
    const bool text = statusBar && statusBar->isVisibleTo(&window_);
    const QSize grow =
        GalleryGrowth(grid.CellBox(), grid.contentsRect().size(), grid.verticalScrollBar()->sizeHint().width(),
                      text ? statusBar->sizeHint().width() : 0, text ? statusBar->width() : 0);
    // Nothing is lacking: the window, even one with room to spare, stays as it is.
    if (grow.isNull()) return;
    const QScreen* screen = window_.screen();
    if (!screen) return;
    // Only the first growth keeps the place; a later call for larger cells would otherwise keep
    // the grown one.
    if (!grown_) place_ = window_.geometry();
    grown_ = true;
    // Before setGeometry, which holds the size within the window's minimum and maximum.
    applyLimits_(true);
    const QRect frame = window_.frameGeometry();
    const QRect inner = window_.geometry();
    const QMargins margins(inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
                           frame.bottom() - inner.bottom());
    window_.setGeometry(GrownPlace(inner, grow, margins, screen->availableGeometry()));
}

void TGalleryFit::Restore() {
    if (!grown_) return;
    grown_ = false;
    if (fullScreen_.Active()) {
        // Full screen keeps its limits; its way back goes to this place.
        fullScreen_.SetPlace(place_);
        return;
    }
    // The limits come back first, then the place, so the kept geometry has the last word.
    applyLimits_(false);
    if (!(window_.windowState() & (Qt::WindowMaximized | Qt::WindowMinimized))) window_.setGeometry(place_);
}

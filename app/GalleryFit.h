// The window while the gallery shows. The window as laid out is small for a
// grid of thumbnails (three cells, their name lines cut off below), so while
// the gallery shows, the window may grow: to four columns of cells, one
// whole row of them with their lines, and the status bar's text uncut, as
// far as its screen's available area allows. Leaving the gallery gives the
// window back its size limits, place and size. Full screen and a maximised
// window are not grown; a gallery left in full screen hands the place from
// before it grew to the full screen's way back.
#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>
#include <functional>

class QWidget;
class TFullScreen;
class TGalleryGrid;

// The columns of cells the window grows to show.
inline constexpr int kGalleryFitColumns = 4;

// `place` (the window without its frame) grown by `grow`, its frame
// (`frame`, the frame's widths) kept inside `area`: the growth is cut to
// what the area holds, and the window moves left and up as far as its
// growth needs, never beyond the area's left and top edges.
QRect GrownPlace(const QRect& place, QSize grow, const QMargins& frame, const QRect& area);

// What the window lacks in width and height for the grid to show
// kGalleryFitColumns columns of cells of `cell` and one whole row, the
// grid having `have` inside its frame (its scroll bar included) and the
// scroll bar `scrollBar` pixels across; and for a row of text (the status
// bar) `textWanted` wide in `textHave`. Never negative.
QSize GalleryGrowth(QSize cell, QSize have, int scrollBar, int textWanted, int textHave);

class TGalleryFit {
public:
    // applyLimits(grown) sets the window's size limits: none while it is
    // grown for the gallery, its own otherwise.
    TGalleryFit(QWidget& window, TFullScreen& fullScreen, std::function<void(bool grown)> applyLimits);

    // The gallery shows (or its cell size changed): grows the window for
    // the grid and the status bar (null or hidden: not looked at).
    void Fit(QWidget& gallery, const TGalleryGrid& grid, const QWidget* statusBar);
    // The gallery is left: the window as it was before it grew.
    void Restore();
    // True while the window is grown for the gallery (its place kept).
    bool Grown() const { return grown_; }

private:
    QWidget& window_;
    TFullScreen& fullScreen_;
    std::function<void(bool)> applyLimits_;
    bool grown_ = false;
    QRect place_;  // before it grew
};

// Playback of an image's pages. Every page is drawn at its offsets inside the
// box that holds all pages at their offsets, so that the frames of a sprite
// stand where the game draws them. An animation whose per-page records mark
// its directions (the number of frames on each direction's first page)
// plays one direction's frames in a loop, and the page steps pick the
// direction; without records the pages play one after another. A timer on
// the user-interface thread moves the browse model to the next page; a
// frame decodes its one page only. Playback owns the timer, the box and the
// directions; the current page is the model's.
#pragma once

#include <QObject>
#include <QPoint>
#include <QRect>
#include <QString>
#include <cstdint>
#include <vector>

#include "app/Browser.h"

class QTimer;
class QWidget;
class TBitmap;
class TSti;
class TStiPalette;

class TPlayback : public QObject {
    Q_OBJECT
public:
    // The window is the parent, and the parent of a message about a failed frame.
    TPlayback(TBrowser& browser, QWidget* window);

    // Starts from the model's current page (or the first page of its
    // direction) at the frame rate: false when there is nothing to play (a
    // picture, a 16-bit image, fewer than two pages, pages of no size).
    bool Start(int frameRate);
    // Ends playback; Stopped is signalled when it was playing.
    void Stop();
    bool Playing() const;
    // The page change that the model signals now is a frame of playback.
    bool Advancing() const { return advancing_; }
    // The next frame: the model goes to the next page of the direction (or
    // of the image).
    void NextFrame();
    // The frame on screen again (drawn in new colours).
    void Repeat();
    // Playing by directions, a page step picks the direction and playback
    // goes on.
    bool ByDirections() const { return Playing() && !directions_.empty(); }
    void PickDirection(TStepTo to);
    void SetFrameRate(int rate);
    int Interval() const;
    // Draws the page as a frame of the box into `frame` (24 bits, the
    // see-through colour around it) and returns where the page's top-left
    // corner lies in it.
    QPoint DrawFrame(TSti& sti, int page, const TStiPalette& palette, std::uint32_t seeThrough, TBitmap& frame) const;
    // "direction d/n, frame f/c" for the page while playing by directions;
    // empty otherwise.
    QString DirectionText(int page) const;

signals:
    void Stopped();

private:
    void Show(int page);
    struct TDirection {
        int first = 0;
        int count = 0;
    };
    TBrowser& browser_;
    QWidget* window_ = nullptr;
    QTimer* timer_ = nullptr;
    QRect box_;
    bool atOffsets_ = true;
    std::vector<TDirection> directions_;
    int direction_ = -1;  // the direction playing; -1: the pages one after another
    bool advancing_ = false;
};

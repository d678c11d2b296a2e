// Playback of an image's pages: the box of all pages at their offsets, the
// directions of the per-page records, and the timer that moves the model.
#include "app/Playback.h"

#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cstring>
#include <utility>

#include "app/SoldierColours.h"
#include "app/Ui.h"
#include "app/ViewOptions.h"
#include "formats/Sti.h"
#include "formats/StiDecoder.h"
#include "settings/PropFrm.h"

namespace {

// The largest box that playback draws into (4096 x 4096 pixels). Offsets
// that spread the pages wider draw every page at the box's corner instead.
constexpr std::int64_t kLargestBox = std::int64_t(1) << 24;

constexpr int kMillisecondsPerSecond = 1000;

struct TPagesBox {
    QRect box;              // in the pages' offset coordinates
    bool atOffsets = true;  // false: every page at the box's corner
};

// The box of every page at its offsets; an empty box for no pages.
TPagesBox PagesBox(const TSti& sti) {
    std::int64_t left = 0, top = 0, right = 0, bottom = 0;
    std::int64_t widest = 0, highest = 0;
    for (int i = 0; i < sti.Pages().Count(); ++i) {
        const TStiRecord& page = *sti.Page(i);
        const std::int64_t w = std::max<std::int64_t>(page.Width, 0);
        const std::int64_t h = std::max<std::int64_t>(page.Height, 0);
        widest = std::max(widest, w);
        highest = std::max(highest, h);
        if (i == 0) {
            left = page.OffsetX;
            top = page.OffsetY;
            right = page.OffsetX + w;
            bottom = page.OffsetY + h;
            continue;
        }
        left = std::min<std::int64_t>(left, page.OffsetX);
        top = std::min<std::int64_t>(top, page.OffsetY);
        right = std::max<std::int64_t>(right, page.OffsetX + w);
        bottom = std::max<std::int64_t>(bottom, page.OffsetY + h);
    }
    // Offsets and sides are 16-bit: every figure here fits an int.
    if ((right - left) * (bottom - top) > kLargestBox) return {QRect(0, 0, int(widest), int(highest)), false};
    return {QRect(int(left), int(top), int(right - left), int(bottom - top)), true};
}

// The directions that the per-page records mark, in page order; none
// without records or when no record counts frames.
std::vector<std::pair<int, int>> Directions(const TSti& sti) {
    std::vector<std::pair<int, int>> directions;
    if (!sti.HasPageRecords()) return directions;
    const std::vector<TStiPageRecord> records = sti.PageRecords();
    const int pages = std::min<int>(int(records.size()), sti.Pages().Count());
    for (int i = 0; i < pages; ++i) {
        const int frames = records[std::size_t(i)].NumberOfFrames;
        if (frames == 0) continue;
        directions.emplace_back(i, std::min(frames, pages - i));
    }
    return directions;
}

}  // namespace

TPlayback::TPlayback(TBrowser& browser, QWidget* window) : QObject(window), browser_(browser), window_(window) {
    timer_ = new QTimer(this);
    timer_->setObjectName(QStringLiteral("AnimationTimer"));
    timer_->setTimerType(Qt::PreciseTimer);
    connect(timer_, &QTimer::timeout, this, [this] { Guarded(window_, [this] { NextFrame(); }); });
}

bool TPlayback::Playing() const { return timer_->isActive(); }

int TPlayback::Interval() const { return timer_->interval(); }

bool TPlayback::Start(int frameRate) {
    const TSti& sti = browser_.Image();
    // Pages to play: an STI image of indexed pages, at least two.
    if (!browser_.ShowsSti() || sti.IsTrueColor() || sti.Pages().Count() < 2) return false;
    const TPagesBox box = PagesBox(sti);
    box_ = box.box;
    atOffsets_ = box.atOffsets;
    if (box_.isEmpty()) return false;
    directions_.clear();
    direction_ = -1;
    for (const auto& [first, count] : Directions(sti)) directions_.push_back({first, count});
    int page = browser_.Page();
    if (page < 0 || page >= sti.Pages().Count()) page = 0;
    if (!directions_.empty()) {
        // The direction of the page on screen, or the first.
        direction_ = 0;
        for (std::size_t i = 0; i < directions_.size(); ++i)
            if (page >= directions_[i].first && page < directions_[i].first + directions_[i].count) direction_ = int(i);
        const TDirection& d = directions_[std::size_t(direction_)];
        if (page < d.first || page >= d.first + d.count) page = d.first;
    }
    timer_->start(kMillisecondsPerSecond / std::clamp(frameRate, kMinFrameRate, kMaxFrameRate));
    // The page on screen is the first frame.
    Show(page);
    return true;
}

void TPlayback::Stop() {
    if (!Playing()) return;
    timer_->stop();
    directions_.clear();
    direction_ = -1;
    emit Stopped();
}

void TPlayback::SetFrameRate(int rate) {
    if (Playing()) timer_->setInterval(kMillisecondsPerSecond / std::clamp(rate, kMinFrameRate, kMaxFrameRate));
}

void TPlayback::Show(int page) {
    advancing_ = true;
    const rc r = browser_.PlayAt(page);
    advancing_ = false;
    if (r != rc::kOk) Stop();
}

void TPlayback::NextFrame() {
    const int count = browser_.Image().Pages().Count();
    if (count < 1 || box_.isEmpty()) {
        Stop();
        return;
    }
    int page = browser_.Page();
    if (direction_ >= 0 && direction_ < int(directions_.size())) {
        const TDirection& d = directions_[std::size_t(direction_)];
        if (++page >= d.first + d.count || page < d.first) page = d.first;
    } else if (++page >= count) {
        page = 0;
    }
    Show(page);
}

void TPlayback::Repeat() { Show(browser_.Page()); }

void TPlayback::PickDirection(TStepTo to) {
    const int n = int(directions_.size());
    if (n == 0) return;
    switch (to) {
        case TStepTo::kNext:
            direction_ = (direction_ + 1) % n;
            break;
        case TStepTo::kPrevious:
            direction_ = (direction_ - 1 + n) % n;
            break;
        case TStepTo::kFirst:
            direction_ = 0;
            break;
        case TStepTo::kLast:
            direction_ = n - 1;
            break;
    }
    // The new direction starts at its first frame at once.
    Show(directions_[std::size_t(direction_)].first);
}

QPoint TPlayback::DrawFrame(TSti& sti, int index, const TStiPalette& palette, std::uint32_t seeThrough,
                            TBitmap& frame) const {
    const TStiRecord& page = *sti.Page(index);
    TBitmap pageBitmap;
    {
        const TDrawingPalette colours(sti, palette);
        TStiDecoder(sti).RenderPage(index, pageBitmap, 0, 0);
    }
    // Pages spread too far for one box all stand at its corner.
    const QPoint at = atOffsets_ ? QPoint(page.OffsetX, page.OffsetY) - box_.topLeft() : QPoint(0, 0);
    frame.SetPixelFormat(TPixelFormat::pf24bit);
    frame.SetSize(box_.width(), box_.height());
    // Around the page lies the see-through colour, as in the page's own runs.
    frame.SetBrushColor(seeThrough);
    frame.FillRect(0, 0, frame.Width(), frame.Height());
    const int left = std::max(0, at.x());
    const int right = std::min(frame.Width(), at.x() + pageBitmap.Width());
    for (int y = 0; y < pageBitmap.Height() && right > left; ++y) {
        const int row = at.y() + y;
        if (row < 0 || row >= frame.Height()) continue;
        std::memcpy(frame.ScanLine(row) + std::size_t(left) * 3,
                    pageBitmap.ScanLine(y) + std::size_t(left - at.x()) * 3, std::size_t(right - left) * 3);
    }
    return at;
}

QString TPlayback::DirectionText(int page) const {
    if (!Playing() || direction_ < 0 || direction_ >= int(directions_.size())) return {};
    const TDirection& d = directions_[std::size_t(direction_)];
    return QStringLiteral("direction %1/%2, frame %3/%4")
        .arg(direction_ + 1)
        .arg(directions_.size())
        .arg(page - d.first + 1)
        .arg(d.count);
}

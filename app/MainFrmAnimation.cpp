// Playback of an image's pages. Every page is drawn at its offsets inside the
// box that holds all pages at their offsets, so that the frames of a sprite
// stand where the game draws them. An animation whose per-page records mark
// its directions (the number of frames on each direction's first page)
// plays one direction's frames in a loop, and the page steps pick the
// direction; without records the pages play one after another. A timer on the user-interface thread
// steps the pages; a frame decodes its one page only. Any step, Open, a drop
// or Paste ends playback.
#include <QAction>
#include <QTimer>
#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "app/MainFrm.h"
#include "app/SoldierColours.h"
#include "app/Ui.h"
#include "formats/Sti.h"
#include "formats/StiDecoder.h"
#include "settings/PropFrm.h"
#include "settings/Settings.h"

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
        const std::int64_t w = std::max<std::int64_t>(SignedSide(page.Width), 0);
        const std::int64_t h = std::max<std::int64_t>(SignedSide(page.Height), 0);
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

bool TMainForm::Playing() const { return AnimationTimer && AnimationTimer->isActive(); }

void TMainForm::PlayClick(QObject*) {
    Guarded(this, [this] {
        if (Playing()) {
            StopAnimation(true);
            return;
        }
        Play->setChecked(false);
        // Pages to play: an STI image of indexed pages, at least two.
        if (Mode == mode::kPictureFolder || !shownSti_ || StiImage->IsTrueColor() || StiImage->Pages().Count() < 2)
            return;
        const TPagesBox box = PagesBox(*StiImage);
        animationBox_ = box.box;
        animationAtOffsets_ = box.atOffsets;
        if (animationBox_.isEmpty()) return;
        directions_.clear();
        direction_ = -1;
        for (const auto& [first, count] : Directions(*StiImage)) directions_.push_back({first, count});
        if (PageIndex < 0 || PageIndex >= StiImage->Pages().Count()) PageIndex = 0;
        if (!directions_.empty()) {
            // The direction of the page on screen, or the first.
            direction_ = 0;
            for (std::size_t i = 0; i < directions_.size(); ++i)
                if (PageIndex >= directions_[i].first && PageIndex < directions_[i].first + directions_[i].count)
                    direction_ = int(i);
            const TDirection& d = directions_[std::size_t(direction_)];
            if (PageIndex < d.first || PageIndex >= d.first + d.count) PageIndex = d.first;
        }
        Play->setChecked(true);
        AnimationTimer->start(kMillisecondsPerSecond /
                              std::clamp(Settings().FrameRate, kMinFrameRate, kMaxFrameRate));
        // The page on screen is the first frame.
        --PageIndex;
        AnimationFrame();
    });
}

void TMainForm::AnimationFrame() {
    const int count = StiImage->Pages().Count();
    if (count < 1 || animationBox_.isEmpty()) {
        StopAnimation();
        return;
    }
    if (direction_ >= 0 && direction_ < int(directions_.size())) {
        const TDirection& d = directions_[std::size_t(direction_)];
        if (++PageIndex >= d.first + d.count || PageIndex < d.first) PageIndex = d.first;
    } else if (++PageIndex >= count) {
        PageIndex = 0;
    }
    const TStiRecord& page = *StiImage->Page(PageIndex);

    TBitmap pageBitmap;
    {
        const TDrawingPalette colours(*StiImage, ShownPalette());
        TStiDecoder(*StiImage).RenderPage(PageIndex, pageBitmap, 0, 0);
    }
    const std::uint32_t seeThrough = ShownTransparentColor();
    // Pages spread too far for one box all stand at its corner.
    const QPoint at = animationAtOffsets_ ? QPoint(page.OffsetX, page.OffsetY) - animationBox_.topLeft() : QPoint(0, 0);

    TBitmap& frame = Image->Bitmap();
    frame.SetPixelFormat(TPixelFormat::pf24bit);
    frame.SetSize(animationBox_.width(), animationBox_.height());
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

    Image->SetTransparentColor(seeThrough);
    Image->SetTransparent(Settings().Transparent);
    Image->SetHasPicture(true);
    Image->Modified();
    shownPage_ = PageIndex;
    shownPageAt_ = at;
    ApplyShadows();
    UpdateCaption(StiImage->FileName, SignedSide(page.Width), SignedSide(page.Height));
    UpdateStatus();
}

void TMainForm::PickDirection(TStepTo to) {
    const int n = int(directions_.size());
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
    PageIndex = directions_[std::size_t(direction_)].first - 1;
    AnimationFrame();
}

void TMainForm::StopAnimation(bool showPage) {
    if (!Playing()) return;
    AnimationTimer->stop();
    directions_.clear();
    direction_ = -1;
    Play->setChecked(false);
    if (showPage && StiImage) ShowPage();
}

void TMainForm::FrameRateClick(int rate) {
    Guarded(this, [&] {
        Settings().FrameRate = std::clamp(rate, kMinFrameRate, kMaxFrameRate);
        if (Playing()) AnimationTimer->setInterval(kMillisecondsPerSecond / Settings().FrameRate);
        ReportSettingsFailure(this, WriteSetting(viewkey::kFrameRate));
    });
}

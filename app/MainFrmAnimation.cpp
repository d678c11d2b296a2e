// The main window's Picture > Play Pages: playback (Playback.h) moves the
// browse model from page to page; the window draws each of its frames at
// the page's place in the box of all pages. Any step, Open, a drop or Paste
// ends playback.
#include <QAction>
#include <algorithm>

#include "app/MainFrm.h"
#include "app/Playback.h"
#include "app/Ui.h"
#include "app/ViewOptions.h"
#include "formats/Sti.h"
#include "formats/StiDecoder.h"
#include "settings/PropFrm.h"
#include "settings/Settings.h"

bool TMainForm::Playing() const { return playback_->Playing(); }

int TMainForm::FrameInterval() const { return playback_->Interval(); }

void TMainForm::PlayClick(QObject*) {
    Guarded(this, [this] {
        if (Playing()) {
            StopAnimation(true);
            return;
        }
        QAction* play = Action("Play");
        play->setChecked(false);
        if (!shownSti_) return;
        play->setChecked(true);
        if (!playback_->Start(Settings().FrameRate)) play->setChecked(false);
    });
}

void TMainForm::AnimationFrame() { playback_->NextFrame(); }

void TMainForm::ShowFrame() {
    TSti& sti = browser_->Image();
    const int index = browser_->Page();
    const TStiRecord& page = *sti.Page(index);
    const std::uint32_t seeThrough = ShownTransparentColor();
    const QPoint at = playback_->DrawFrame(sti, index, ShownPalette(), seeThrough, image_->Bitmap());
    image_->SetTransparentColor(seeThrough);
    image_->SetTransparent(Settings().Transparent);
    image_->SetHasPicture(true);
    image_->Modified();
    shownPage_ = index;
    shownPageAt_ = at;
    ApplyShadows();
    UpdateCaption(sti.FileName, page.Width, page.Height);
    UpdateStatus();
}

void TMainForm::StopAnimation(bool showPage) {
    if (!Playing()) return;
    playback_->Stop();
    if (showPage) ShowPage();
}

void TMainForm::FrameRateClick(int rate) {
    Guarded(this, [&] {
        Settings().FrameRate = std::clamp(rate, kMinFrameRate, kMaxFrameRate);
        playback_->SetFrameRate(Settings().FrameRate);
        ReportSettingsFailure(this, WriteSetting(viewkey::kFrameRate));
    });
}

// The main window's game drawing: the soldiers' colours (Picture > Soldier
// Colours...) and the game's shadows (Picture > Game Shadows). Both start off,
// and with both off the picture is drawn as laid out.
//
// Soldier Colours draws the STI image on screen, its page, the sheet and the
// playback frames, with the palette that the chosen colours make of the
// image's own (SoldierColours.h); the palette window shows that palette and
// Save as writes it. The image itself keeps its palette.
//
// Game Shadows marks the pixels of palette entry 254 of the STI page, the
// sheet or the playback frame on screen for the picture control, which draws
// them as the game draws a shadow (Picture.h: ShadowOf).
#include <QAction>
#include <QDialog>
#include <QRect>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "app/MainFrm.h"
#include "app/Playback.h"
#include "app/SoldierColours.h"
#include "app/SoldierColoursFrm.h"
#include "app/Ui.h"
#include "formats/Sti.h"
#include "formats/StiDecoder.h"
#include "settings/PropFrm.h"
#include "settings/Settings.h"

namespace {

// The palette entry that the game draws as a shadow.
constexpr std::uint8_t kShadowEntry = 254;

// The indices made a mask in place, one byte a pixel: 1 where the index is
// the shadow entry; empty when none is.
std::vector<std::uint8_t> ShadowMask(std::vector<std::uint8_t> indices) {
    bool any = false;
    for (std::uint8_t& i : indices) {
        i = i == kShadowEntry;
        any = any || i;
    }
    if (!any) indices.clear();
    return indices;
}

// A page's palette indices are its literal runs' bytes: a page whose data
// holds no byte 254 anywhere has no shadow pixel (a byte 254 may also be a
// run's count, so one that does is only a page that may have some).
bool MayHoldShadows(const TStiRecord& page) {
    const std::size_t length = std::min<std::size_t>(page.DataLength, page.Data.size());
    return length > 0 && std::memchr(page.Data.data(), kShadowEntry, length) != nullptr;
}

}  // namespace

void TMainForm::ApplyShadows() {
    TSti& sti = browser_->Image();
    const bool indexed = shownSti_ && !sti.IsTrueColor() && !sti.Pages().Empty();
    if (!Settings().GameShadows || !indexed) {
        image_->SetShadows({}, QRect());
        return;
    }
    std::vector<std::uint8_t> indices;
    QRect where;
    const bool onePage = shownPage_ >= 0 && shownPage_ < sti.Pages().Count();
    bool may = false;
    for (int i = onePage ? shownPage_ : 0; i < (onePage ? shownPage_ + 1 : sti.Pages().Count()) && !may; ++i)
        may = MayHoldShadows(*sti.Page(i));
    if (!may) {
        image_->SetShadows({}, QRect());
        return;
    }
    if (onePage) {
        if (TStiDecoder(sti).PageIndices(shownPage_, indices) != rc::kOk) indices.clear();
        const TStiRecord& page = *sti.Page(shownPage_);
        where = QRect(shownPageAt_, QSize(page.Width, page.Height));
    } else {
        // The sheet of all pages, drawn as the bitmap holds it.
        int width = 0, height = 0;
        if (TStiDecoder(sti).RenderSheetIndices(indices, width, height) != rc::kOk) indices.clear();
        where = QRect(0, 0, width, height);
    }
    // The page may stand partly outside the bitmap (a frame of playback at
    // the box's corner): only what lies inside is marked.
    const QRect inside = where.intersected(QRect(0, 0, image_->Bitmap().Width(), image_->Bitmap().Height()));
    std::vector<std::uint8_t> mask = ShadowMask(std::move(indices));
    if (mask.empty() || inside.isEmpty()) {
        image_->SetShadows({}, QRect());
        return;
    }
    if (inside != where) {
        std::vector<std::uint8_t> cut(std::size_t(inside.width()) * std::size_t(inside.height()));
        for (int y = 0; y < inside.height(); ++y)
            for (int x = 0; x < inside.width(); ++x)
                cut[std::size_t(y) * std::size_t(inside.width()) + std::size_t(x)] =
                    mask[std::size_t(y + inside.top() - where.top()) * std::size_t(where.width()) +
                         std::size_t(x + inside.left() - where.left())];
        mask = std::move(cut);
    }
    image_->SetShadows(std::move(mask), inside);
}

void TMainForm::GameShadowsClick(QObject*) {
    Guarded(this, [this] {
        Settings().GameShadows = Action("GameShadows")->isChecked();
        ApplyShadows();
        ReportSettingsFailure(this, WriteSetting(viewkey::kGameShadows));
    });
}

const TStiPalette& TMainForm::ShownPalette() const {
    return soldierColours_ ? soldierColours_->Shown(browser_->Image().Palette) : browser_->Image().Palette;
}

std::uint32_t TMainForm::ShownTransparentColor() const {
    return soldierColours_ && soldierColours_->On() ? EntryColour(ShownPalette(), 0)
                                                    : browser_->Image().TransparentColor;
}

void TMainForm::SoldierColoursClick(QObject*) {
    Guarded(this, [this] {
        if (!soldierColours_) soldierColours_ = std::make_unique<TSoldierColours>();
        TSoldierColours& colours = *soldierColours_;
        // The item shows whether the colours are on; the dialog decides.
        Action("SoldierColours")->setChecked(colours.On());
        if (!soldierColoursForm_) soldierColoursForm_ = new TSoldierColoursForm(this);
        TColourChoice shown = colours.Choice();
        if (shown.setsFile.empty()) shown.setsFile = Settings().SoldierPalettes;
        soldierColoursForm_->Show(shown, colours.On());
        const int answer = Ui().ShowModal(soldierColoursForm_);
        if (answer == TSoldierColoursForm::kTurnOff) {
            colours.TurnOff();
        } else if (answer == QDialog::Accepted) {
            const TColourChoice choice = soldierColoursForm_->Choice();
            const TResult chosen = colours.Choose(choice);
            if (!chosen.Ok()) {
                Ui().Message(this, TMessageKind::Error, ApplicationTitle(), QString::fromStdString(chosen.detail));
                return;
            }
            if (!choice.whole && choice.setsFile != Settings().SoldierPalettes) {
                Settings().SoldierPalettes = choice.setsFile;
                ReportSettingsFailure(this, WriteSetting(viewkey::kSoldierPalettes));
            }
        } else {
            return;
        }
        Action("SoldierColours")->setChecked(colours.On());
        ShowColours();
    });
}

void TMainForm::ShowColours() {
    if (!shownSti_ || browser_->Image().IsTrueColor()) return;
    if (Playing()) {
        // The frame on screen again, in the new colours.
        playback_->Repeat();
        return;
    }
    ShowPage();
}

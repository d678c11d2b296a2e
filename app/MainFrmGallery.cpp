// The main window's gallery (View > Gallery, G; View > Gallery of Pages,
// Shift+G; rows of the action table): made when first opened, it takes the
// central area's place until the user opens an item or goes back. An item
// opened there is shown as stepping to it shows it: the same index, caption
// and counter.
#include <QStackedWidget>
#include <filesystem>

#include "app/GalleryView.h"
#include "app/MainFrm.h"
#include "app/ThumbnailCache.h"
#include "app/Ui.h"
#include "formats/Slf.h"
#include "formats/Sti.h"
#include "platform/Paths.h"
#include "settings/PropFrm.h"
#include "settings/Settings.h"

namespace {

std::string Absolute(const std::string& name) {
    std::error_code error;
    const std::filesystem::path path = std::filesystem::absolute(name, error);
    return error ? name : path.lexically_normal().string();
}

}  // namespace

void TMainForm::GalleryClick(bool pages) {
    Guarded(this, [&] {
        std::vector<TGalleryItem> items;
        if (pages) {
            // Every page of the image on show.
            if (Mode == mode::kPictureFolder || !shownSti_ || ItemIndex < 0 || ItemIndex >= Items->Count()) return;
            TGallerySource source;
            if (Mode == mode::kLibrary) {
                const auto* record = dynamic_cast<const TSlfRecord*>(Items->Objects(ItemIndex));
                if (!record) return;
                source.path = Absolute(SlfLibrary->FileName);
                source.offset = static_cast<std::int32_t>(record->EntryOffset());
                source.inLibrary = true;
                source.library = TSharedFile::Open(source.path);
            } else {
                source.path = Absolute(Items->Strings(ItemIndex));
            }
            const int count = StiImage->IsTrueColor() ? 1 : StiImage->Pages().Count();
            for (int i = 0; i < count; ++i) {
                source.page = i;
                const std::string name =
                    StiImage->IsTrueColor() ? ExtractFileName(StiImage->FileName, kNameDelims) : StiImage->Pages()[i];
                items.push_back({QString::fromStdString(name), source});
            }
        } else {
            // The folder's names are relative to the current folder, which
            // the workers must not depend on.
            const std::string library = Mode == mode::kLibrary ? Absolute(SlfLibrary->FileName) : std::string();
            const std::shared_ptr<const TSharedFile> opened =
                Mode == mode::kLibrary ? TSharedFile::Open(library) : nullptr;
            std::error_code error;
            const std::string here = std::filesystem::current_path(error).string();
            items.reserve(static_cast<std::size_t>(Items->Count()));
            for (int i = 0; i < Items->Count(); ++i) {
                TGallerySource source;
                if (Mode == mode::kLibrary) {
                    const auto* record = dynamic_cast<const TSlfRecord*>(Items->Objects(i));
                    if (!record) continue;
                    source.path = library;
                    source.offset = static_cast<std::int32_t>(record->EntryOffset());
                    source.inLibrary = true;
                    source.library = opened;
                } else {
                    source.kind = Mode == mode::kPictureFolder ? TGallerySource::TKind::kPicture
                                                               : TGallerySource::TKind::kSti;
                    const std::string& name = Items->Strings(i);
                    source.path = !name.empty() && name[0] == '/' ? name : here + "/" + name;
                }
                items.push_back({QString::fromStdString(ExtractFileName(Items->Strings(i), kNameDelims)), source});
            }
        }
        StopAnimation();
        if (!Gallery) {
            Gallery = new TGalleryView(Notebook, std::make_shared<TThumbnailCache>(TThumbnailCache::DefaultRoot()));
            Gallery->SetCellSize(Settings().GalleryCellSize);
            Notebook->addWidget(Gallery);
            connect(Gallery, &TGalleryView::OpenItem, this, [this](int item) { GalleryOpenItem(item); });
            connect(Gallery, &TGalleryView::Back, this, [this] { GalleryBack(); });
            connect(Gallery, &TGalleryView::CellSizeChanged, this, [this](int size) {
                Settings().GalleryCellSize = size;
                ReportSettingsFailure(this, WriteSetting(viewkey::kGalleryCellSize));
            });
        }
        galleryPages_ = pages;
        Gallery->SetItems(std::move(items), pages ? PageIndex : ItemIndex);
        Notebook->setCurrentWidget(Gallery);
        Gallery->setFocus();
    });
}

void TMainForm::GalleryBack() {
    if (!Gallery || Notebook->currentWidget() != Gallery) return;
    Gallery->CancelWork();
    Notebook->setCurrentIndex(0);
    if (QWidget* focus = focusWidget()) focus->clearFocus();
}

void TMainForm::GalleryOpenItem(int item) {
    GalleryBack();
    // Shown as the step to it shows it.
    ShowAt(galleryPages_ ? TStepUnit::kPage : TStepUnit::kFile, item);
}

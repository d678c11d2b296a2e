// The main window's gallery (View > Gallery, G; View > Gallery of Pages,
// Shift+G; rows of the action table): made when first opened, it takes the
// central area's place until the user opens an item or goes back. An item
// opened there is shown as stepping to it shows it: the same index, caption
// and counter.
#include <QStackedWidget>
#include <QStatusBar>
#include <filesystem>

#include "app/GalleryFit.h"
#include "app/GalleryKeys.h"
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

// Resolves the name against the current folder and folds "." and ".." by text alone, so the file
// need not exist and links are not followed: with /pics current, "a/../b.sti" gives "/pics/b.sti".
// If the system reports an error, the name comes back unchanged.
std::string Absolute(const std::string& name) {
    std::error_code error;
    const std::filesystem::path path = std::filesystem::absolute(name, error);
    return error ? name : path.lexically_normal().string();
}

}  // namespace

// Builds the whole list before touching the window, so the early return for pages leaves playback
// and the view on screen as they were. Only then is playback stopped, the view made if this is the
// first use, and the list handed over.
void TMainForm::GalleryClick(bool pages) {
    Guarded(this, [&] {
        const TBrowser& model = *browser_;
        const int mode = model.Mode();
        const TNameList& names = model.Items();
        std::vector<TGalleryItem> items;
        if (pages) {
            // Every page of the image on show.
            const int item = model.Item();
            // The item number indexes the names and the library offsets below, so it must be in
            // range before either is read.
            if (mode == mode::kPictureFolder || !shownSti_ || item < 0 || item >= names.Count()) return;
            const TSti& sti = model.Image();
            TGallerySource source;
            if (mode == mode::kLibrary) {
                source.path = Absolute(model.Library().FileName);
                source.offset = model.ItemOffset(item);
                source.inLibrary = true;
                // Opened once here; each page's item copies the source and so shares this one open
                // file.
                source.library = TSharedFile::Open(source.path);
            } else {
                source.path = Absolute(names.Strings(item));
            }
            // A true-colour image counts as a single page and takes its file's name as caption,
            // since its page list is not consulted.
            const int count = sti.IsTrueColor() ? 1 : sti.Pages().Count();
            for (int i = 0; i < count; ++i) {
                source.page = i;
                const std::string name =
                    sti.IsTrueColor() ? ExtractFileName(sti.FileName, kNameDelims) : sti.Pages()[i];
                items.push_back({QString::fromStdString(name), source});
            }
        } else {
            // The folder's names are relative to the current folder, which
            // the workers must not depend on.
            const std::string library = mode == mode::kLibrary ? Absolute(model.Library().FileName) : std::string();
            const std::shared_ptr<const TSharedFile> opened =
                mode == mode::kLibrary ? TSharedFile::Open(library) : nullptr;
            std::error_code error;
            const std::string here = std::filesystem::current_path(error).string();
            items.reserve(static_cast<std::size_t>(names.Count()));
            for (int i = 0; i < names.Count(); ++i) {
                TGallerySource source;
                if (mode == mode::kLibrary) {
                    if (!dynamic_cast<const TSlfRecord*>(names.Objects(i))) continue;
                    source.path = library;
                    source.offset = model.ItemOffset(i);
                    source.inLibrary = true;
                    source.library = opened;
                } else {
                    source.kind =
                        mode == mode::kPictureFolder ? TGallerySource::TKind::kPicture : TGallerySource::TKind::kSti;
                    const std::string& name = names.Strings(i);
                    // A name starting with "/" is kept; with /pics current, "a.sti" becomes
                    // "/pics/a.sti".
                    source.path = !name.empty() && name[0] == '/' ? name : here + "/" + name;
                }
                items.push_back({QString::fromStdString(ExtractFileName(names.Strings(i), kNameDelims)), source});
            }
        }
        StopAnimation();
        if (!gallery_) {
            gallery_ = new TGalleryView(notebook_, std::make_shared<TThumbnailCache>(TThumbnailCache::DefaultRoot()));
            // Set before CellSizeChanged is connected, so applying the stored size cannot trigger
            // the handler that writes it back.
            gallery_->SetCellSize(Settings().GalleryCellSize);
            notebook_->addWidget(gallery_);
            connect(gallery_, &TGalleryView::OpenItem, this, [this](int item) { GalleryOpenItem(item); });
            connect(gallery_, &TGalleryView::Back, this, [this] { GalleryBack(); });
            new TGalleryKeys(gallery_->Grid, actions_.Keys());
            connect(gallery_, &TGalleryView::CellSizeChanged, this, [this](int size) {
                // The window is refitted only while the gallery is on show, but the new size is
                // stored either way.
                if (GalleryShown()) galleryFit_->Fit(*gallery_, *gallery_->Grid, statusBar());
                Settings().GalleryCellSize = size;
                ReportSettingsFailure(this, WriteSetting(viewkey::kGalleryCellSize));
            });
        }
        // GalleryOpenItem reads this to tell a page number from a file number, so it must change
        // together with the items.
        galleryPages_ = pages;
        gallery_->SetItems(std::move(items), pages ? model.Page() : model.Item());
        notebook_->setCurrentWidget(gallery_);
        gallery_->setFocus();
        galleryFit_->Fit(*gallery_, *gallery_->Grid, statusBar());
    });
}

// The pointer is null until the gallery is first opened, hence the first test.
bool TMainForm::GalleryShown() const { return gallery_ && notebook_->currentWidget() == gallery_; }

// Does nothing unless the gallery is on show.
void TMainForm::GalleryBack() {
    if (!gallery_ || notebook_->currentWidget() != gallery_) return;
    gallery_->CancelWork();
    notebook_->setCurrentIndex(0);
    galleryFit_->Restore();
    // With no child focused, Qt sends key presses to the window itself, where keyPressEvent
    // handles the stepping keys.
    if (QWidget* focus = focusWidget()) focus->clearFocus();
}

void TMainForm::GalleryOpenItem(int item) {
    // The picture's area must be back in place before the item is shown. Going back leaves
    // galleryPages_ alone, so item 3 still means page index 3 or file index 3 as the list was
    // built.
    GalleryBack();
    // Shown as the step to it shows it.
    ShowAt(galleryPages_ ? TStepUnit::kPage : TStepUnit::kFile, item);
}

// The browse model: the browse list of a path, the current item and page,
// and the image read for the item.
#include "app/Browser.h"

#include <sys/stat.h>

#include <vector>

#include "app/HostNames.h"
#include "formats/Slf.h"
#include "formats/Sti.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "settings/Settings.h"

namespace {

// The index of the path's own file in a folder listing. Names are matched
// ignoring letter case, but this file system keeps "a.sti" and "A.sti" apart
// and the listing holds both: the file of exactly that name wins, so the file
// the user opened is the one shown.
int IndexOfListed(const TNameList& listing, const std::string& fileName) {
    for (int i = 0; i < listing.Count(); ++i)
        if (listing[i] == fileName) return i;
    return listing.IndexOfText(fileName);
}

}  // namespace

int StepTarget(TStepTo to, int at, int count) {
    switch (to) {
        case TStepTo::kNext:
            return at + 1 >= count ? 0 : at + 1;
        case TStepTo::kPrevious:
            return at - 1 < 0 ? count - 1 : at - 1;
        case TStepTo::kFirst:
            return 0;
        case TStepTo::kLast:
            return count - 1;
    }
    return at;
}

TBrowser::TBrowser(QObject* parent)
    : QObject(parent),
      items_(std::make_unique<TNameList>()),
      slf_(std::make_unique<TSlf>()),
      sti_(std::make_unique<TSti>()) {}

TBrowser::~TBrowser() = default;

void TBrowser::SetLibraryReader(std::unique_ptr<TSlf> library) {
    // The names of the old reader's records go with it.
    items_->Clear();
    item_ = -1;
    slf_ = std::move(library);
}

std::string TBrowser::ItemName() const {
    if (item_ < 0 || item_ >= items_->Count()) return {};
    return items_->Strings(item_);
}

std::int32_t TBrowser::ItemOffset(int item) const {
    if (mode_ != mode::kLibrary || item < 0 || item >= items_->Count()) return 0;
    const auto* record = dynamic_cast<const TSlfRecord*>(items_->Objects(item));
    return record ? static_cast<std::int32_t>(record->EntryOffset()) : 0;
}

TBitmap TBrowser::TakePictureBitmap() {
    TBitmap bitmap = std::move(picture_.Bitmap);
    picture_.Bitmap = TBitmap();
    return bitmap;
}

TBrowser::TIdentity TBrowser::IdentityOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return {};
    return {std::uint64_t(st.st_dev),        std::uint64_t(st.st_ino),         std::uint64_t(st.st_size),
            std::int64_t(st.st_mtim.tv_sec), std::int64_t(st.st_mtim.tv_nsec), true};
}

rc TBrowser::ListLibrary(const std::string& path) {
    // The library's records die with its next Open, so the list that points
    // at them is emptied first: even an Open that fails half-way (out of
    // memory) leaves no name pointing at a freed record.
    items_->Clear();
    libraryIdentity_ = IdentityOf(path);
    // A file whose index or entries lie outside the file is no library:
    // shown as a file that cannot be read, with nothing listed from it.
    libraryOpened_ = slf_->Open(path, 0);
    if (libraryOpened_ == rc::kOk && slf_->CheckLayout() != rc::kOk) {
        slf_->ClearEntries();
        return rc::kUnsupported;
    }
    // Of two current entries of one name the game reads the later: the
    // earlier is not listed.
    const int count = slf_->Entries.Count();
    std::vector<bool> game(static_cast<std::size_t>(count), false);
    for (int i : slf_->GameEntries()) game[static_cast<std::size_t>(i)] = true;
    for (int i = 0; i < count; ++i) {
        const bool hidden = slf_->Entry(i)->EntryState() == kSlfCurrent && !game[static_cast<std::size_t>(i)];
        const std::string& name = slf_->Entries[i];
        if (!hidden && SameText(ExtractFileExt(name, kNameDelims), ".sti")) items_->Add(name, slf_->Entries.Objects(i));
    }
    return items_->Empty() ? rc::kNoFilesToShow : rc::kOk;
}

rc TBrowser::Open(const std::string& path) {
    const std::string ext = ExtractFileExt(path, kHostDelims);
    const std::string fileName = ExtractFileName(path, kHostDelims);
    const std::string folder = ExtractFileDir(path, kHostDelims);
    item_ = -1;
    page_ = 0;

    auto list = [&](const char* mask) {
        listing_.SetMask(mask);
        listing_.SetDirectory(folder);
        listing_.Refresh();
        items_->Clear();
        items_->Reserve(listing_.Items().size());
        for (const std::string& name : listing_.Items()) items_->Add(name);
    };

    if (SameText(ext, ".sti")) {
        list("*.sti");
        mode_ = mode::kStiFolder;
        item_ = IndexOfListed(*items_, fileName);
    } else if (SameText(ext, ".slf")) {
        mode_ = mode::kLibrary;
        const rc listed = ListLibrary(path);
        // A library without images stands at its first place all the same.
        if (listed != rc::kUnsupported) item_ = 0;
        if (listed != rc::kOk) {
            emit ListChanged();
            return listed;
        }
    }

    // A PNG path lists the PNG pictures of its folder, and a PCX path its
    // PCX pictures, as a BMP path its BMP pictures.
    if (item_ == -1 && (SameText(ext, ".png") || SameText(ext, ".pcx"))) {
        list(SameText(ext, ".png") ? "*.png" : "*.pcx");
        mode_ = mode::kPictureFolder;
        item_ = IndexOfListed(*items_, fileName);
    }
    if (item_ == -1) {
        list("*.bmp");
        mode_ = mode::kPictureFolder;
        item_ = IndexOfListed(*items_, fileName);
    }
    emit ListChanged();
    if (item_ == -1) return rc::kUnsupported;
    ReadItem();
    return rc::kOk;
}

void TBrowser::FollowLibrary(int& index) {
    if (mode_ != mode::kLibrary || slf_->FileName.empty()) return;
    const std::string path = slf_->FileName;
    if (IdentityOf(path) == libraryIdentity_) return;
    const std::string wanted = index >= 0 && index < items_->Count() ? items_->Strings(index) : std::string();
    const int was = index;
    ListLibrary(path);
    // The entry of the same name, where the new library still has one; else
    // the same place, or the last entry.
    index = wanted.empty() ? -1 : IndexOfListed(*items_, wanted);
    if (index < 0) index = std::min(was, items_->Count() - 1);
    emit ListChanged();
}

rc TBrowser::Reload() {
    if (item_ < 0 || item_ >= items_->Count()) return rc::kNoItem;
    return ReadItem();
}

rc TBrowser::ReadItem() {
    page_ = 0;
    int index = item_;
    FollowLibrary(index);
    item_ = index;
    itemFailure_.clear();
    if (item_ < 0 || item_ >= items_->Count()) {
        // The library lost every STI image, or cannot be read any more.
        item_ = -1;
        itemResult_ = libraryOpened_ != rc::kOk ? libraryOpened_ : rc::kNoFilesToShow;
        itemFailure_ = ResultMessage(itemResult_);
        sti_->ClearPages();
        emit ItemChanged(itemResult_);
        return itemResult_;
    }
    const std::string name = items_->Strings(item_);
    rc r = rc::kOk;
    if (mode_ == mode::kPictureFolder) {
        TPictureFile picture;
        const TResult read = ReadPictureFile(name, picture);
        r = read.code;
        if (read.Ok())
            picture_ = std::move(picture);
        else
            itemFailure_ = read.detail;
    } else {
        const TResult opened =
            mode_ == mode::kStiFolder ? sti_->Open(name, 0) : sti_->Open(slf_->FileName, ItemOffset(item_));
        if (mode_ != mode::kStiFolder) sti_->FileName = name;
        r = opened.code;
        // An image whose claims its data cannot back says which claim.
        if (r != rc::kOk && itemFailure_.empty())
            itemFailure_ = r == rc::kNotSti && !opened.detail.empty() ? opened.detail : ResultMessage(r);
    }
    if (r != rc::kOk && itemFailure_.empty()) itemFailure_ = ResultMessage(r);
    if (r != rc::kOk && mode_ != mode::kPictureFolder) sti_->ClearPages();
    if (r != rc::kOk) picture_ = TPictureFile{};
    itemResult_ = r;
    emit ItemChanged(r);
    return r;
}

rc TBrowser::Step(TStepUnit unit, TStepTo to) {
    // First and Last do not read again what is current.
    const bool toEnd = to == TStepTo::kFirst || to == TStepTo::kLast;
    if (unit == TStepUnit::kFile) {
        const int count = items_->Count();
        if (count < 2) return rc::kNoItem;
        const int target = StepTarget(to, item_, count);
        if (toEnd && target == item_) return rc::kNoItem;
        return ShowAt(TStepUnit::kFile, target);
    }
    const int count = sti_->Pages().Count();
    if (count < 2) return rc::kNoItem;
    const int target = StepTarget(to, page_, count);
    if (toEnd && target == page_) return rc::kNoItem;
    return ShowAt(TStepUnit::kPage, target);
}

rc TBrowser::ShowAt(TStepUnit unit, int index) {
    if (unit == TStepUnit::kFile) {
        if (index < 0 || index >= items_->Count()) return rc::kNoItem;
        item_ = index;
        return ReadItem();
    }
    // Pages are not for a picture or the sheet of all pages.
    if (Settings().AllPagesinOne) return rc::kNoItem;
    return PlayAt(index);
}

rc TBrowser::PlayAt(int page) {
    if (mode_ == mode::kPictureFolder || page < 0 || page >= sti_->Pages().Count()) return rc::kNoItem;
    page_ = page;
    emit PageChanged(page_);
    return rc::kOk;
}

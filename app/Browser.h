// The browse model: what the viewer steps through and where it stands. It
// owns the browse list (the pictures or STI files of a folder, or the STI
// images inside a library), the browse mode, the current item and page, and
// the image that is open (the STI image, or the picture file of a picture
// folder), with the text of the reason when the item could not be read.
// Only the model changes the current item and page: Open, Step and ShowAt
// do, return a result, and signal the change. It draws nothing; the window
// shows what it signals.
#pragma once

#include <QObject>
#include <cstdint>
#include <memory>
#include <string>

#include "app/PictureFile.h"
#include "formats/Results.h"
#include "platform/Folder.h"
#include "platform/NameList.h"

class TSlf;
class TSti;

// What a step moves through, and where to.
enum class TStepUnit { kFile, kPage };
enum class TStepTo { kNext, kPrevious, kFirst, kLast };

// Browse modes: what the names of the items are.
namespace mode {
inline constexpr int kPictureFolder = 0;  // the BMP, PNG or PCX pictures of a folder
inline constexpr int kStiFolder = 1;      // the STI files of a folder
inline constexpr int kLibrary = 2;        // the STI images inside a library
}  // namespace mode

// Where a step goes from `at` in a list of `count`: Next and Previous wrap
// around.
int StepTarget(TStepTo to, int at, int count);

class TBrowser : public QObject {
    Q_OBJECT
public:
    explicit TBrowser(QObject* parent = nullptr);
    ~TBrowser() override;
    TBrowser(const TBrowser&) = delete;
    TBrowser& operator=(const TBrowser&) = delete;

    // Makes the browse list of the path (its folder's files of its kind, or
    // the STI images of a library) and reads the path's item. rc::kOk when
    // there is an item (which may still fail to read: ItemResult says);
    // rc::kUnsupported for a path of no kind listed or a file that is no
    // library; rc::kNoFilesToShow for a library without STI images. A
    // failed Open leaves nothing current (Item() is -1 or the list empty).
    rc Open(const std::string& path);
    // The one step through the list (kFile) or the image's pages (kPage).
    // Does nothing (rc::kNoItem) with fewer than two items or pages, for
    // pages of a picture or the sheet of all pages, and for First or Last
    // when already there. Otherwise as ShowAt to the target.
    rc Step(TStepUnit unit, TStepTo to);
    // Makes the item (kFile) or page (kPage) at the index the current one:
    // an item is read (its result, also ItemResult), a page is chosen
    // (rc::kOk). rc::kNoItem for an index outside the list or the pages, and
    // for pages of a picture or of the sheet. Signals ItemChanged or
    // PageChanged.
    rc ShowAt(TStepUnit unit, int index);
    // Reads the current item again (page 0), as a step onto it does.
    rc Reload();
    // No item is current, the list stays: the next step starts before the
    // first item (Next shows the first, Previous the last). The Open dialog
    // does this before it asks.
    void Unselect() { item_ = -1; }
    // The page that playback shows next: as ShowAt a page, also while the
    // sheet of all pages shows.
    rc PlayAt(int page);
    // A reader of libraries of another kind (one that fails on purpose);
    // the list goes with the old one.
    void SetLibraryReader(std::unique_ptr<TSlf> library);

    int Mode() const { return mode_; }
    int Item() const { return item_; }
    int Page() const { return page_; }
    const TNameList& Items() const { return *items_; }
    int Count() const { return items_->Count(); }
    // The name of the current item: a file's path as listed, or the entry's
    // name inside the library; empty for none.
    std::string ItemName() const;
    // Where the item lies in the library (0 outside a library).
    std::int32_t ItemOffset(int item) const;

    // The open STI image (in an STI folder or a library) and the library.
    // Drawing may lend the image another palette for the while
    // (TDrawingPalette); its pages and the current page stay the model's.
    const TSti& Image() const { return *sti_; }
    TSti& Image() { return *sti_; }
    const TSlf& Library() const { return *slf_; }
    // The picture file read last in a picture folder; its bitmap is handed
    // to the view once (TakePictureBitmap), its palette and indices stay.
    const TPictureFile& Picture() const { return picture_; }
    TBitmap TakePictureBitmap();
    // How the current item's read went, and why it failed in words (the
    // reason the reader gave, or the result's text); rc::kOk and empty
    // when it was read.
    rc ItemResult() const { return itemResult_; }
    const std::string& ItemFailure() const { return itemFailure_; }
    // True when the current item was read and is an STI image.
    bool ShowsSti() const { return itemResult_ == rc::kOk && mode_ != mode::kPictureFolder && item_ >= 0; }

signals:
    // A new browse list (Open).
    void ListChanged();
    // The current item was read (or failed to be: ItemResult).
    void ItemChanged(rc result);
    // Another page of the image is the current one.
    void PageChanged(int page);

private:
    rc ReadItem();
    // Lists the library's STI images and notes the file's identity:
    // rc::kUnsupported for a file that is no library, rc::kNoFilesToShow
    // for one without STI images.
    rc ListLibrary(const std::string& path);
    // The library on disk is not the one listed (replaced, grown, touched):
    // listed again, keeping the entry of the same name where it still is.
    void FollowLibrary(int& index);
    struct TIdentity {
        std::uint64_t device = 0, inode = 0, size = 0;
        std::int64_t seconds = 0, nanoseconds = 0;
        bool known = false;
        bool operator==(const TIdentity&) const = default;
    };
    static TIdentity IdentityOf(const std::string& path);

    std::unique_ptr<TNameList> items_;
    std::unique_ptr<TSlf> slf_;
    std::unique_ptr<TSti> sti_;
    TFolderListing listing_;
    TPictureFile picture_;
    TIdentity libraryIdentity_;
    rc libraryOpened_ = rc::kOk;  // how the library's last Open went
    int mode_ = mode::kPictureFolder;
    int item_ = 0;
    int page_ = 0;
    rc itemResult_ = rc::kOk;
    std::string itemFailure_;
};

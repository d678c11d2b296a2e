// The gallery: every item that the window steps through (or every page of
// one image) as a grid of thumbnails, found by name. Its interface is
// narrow: it is given the items (a name, and how to open each) and the one
// to select, and it says which item the user opens (OpenItem) or that the
// user goes back (Back). Thumbnails are made on TThumbnailPool's workers,
// the cells in view first, and kept in a TThumbnailStore; files' thumbnails
// go through the desktop's cache (TThumbnailCache).
//
// Keys: typing shows the filter field and filters (the names containing the
// text, letter case ignored, "*" and "?" wildcards); Backspace edits it;
// arrows, Page Up/Down, Home and End move the selection; Enter (or a
// double-click) opens the selected item; Escape clears the filter, and with
// no filter goes back. Ctrl + wheel or the slider sets the cell size, 64 to
// 256 pixels.
#pragma once

#include <QAbstractScrollArea>
#include <QStaticText>
#include <QString>
#include <QWidget>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/GalleryThumbnail.h"
#include "app/ThumbnailStore.h"

class QLabel;
class QLineEdit;
class QSlider;
class TGalleryGrid;
class TThumbnailCache;
class TThumbnailPool;

struct TGalleryItem {
    QString name;  // as the cell shows it and the filter matches it
    TGallerySource source;
};

// What the gallery knows of an item once its task has run.
struct TGalleryCell {
    bool made = false;    // its task has run (for this cell size)
    rc result = rc::kOk;  // rc::kOk, or why it has no picture
    QString error;        // the result in words (the cell's tooltip)
    int width = 0, height = 0, pages = 0;
    bool picture = false;  // it has a picture (kept in the store, or to be made again)
};

// True when `name` contains `text` ignoring letter case, "*" matching any
// run and "?" one character; an empty text matches every name.
bool GalleryNameMatches(const QString& name, const QString& text);

inline constexpr int kMinGalleryCell = 64;
inline constexpr int kMaxGalleryCell = 256;
inline constexpr int kDefaultGalleryCell = 128;

class TGalleryView : public QWidget {
    Q_OBJECT
public:
    // cache: the desktop's thumbnail cache, or nullptr for none.
    // queue: the most tasks waiting at once (the cells past it are
    // scheduled as the waiting ones are made).
    explicit TGalleryView(QWidget* parent, std::shared_ptr<const TThumbnailCache> cache, int threads = 0,
                          std::size_t budget = TThumbnailStore::kDefaultBudget, std::size_t queue = 0);
    ~TGalleryView() override;  // stops the workers first

    // The items in the order of the grid, `current` selected; the filter is
    // cleared.
    void SetItems(std::vector<TGalleryItem> items, int current);
    void SetCellSize(int size);  // kept within 64..256
    int CellSize() const { return cellSize_; }
    void SetFilter(const QString& text);
    QString Filter() const;

    // What is shown: the items passing the filter, in order (indices into
    // the items), and the selected item (-1 for none).
    const std::vector<int>& Shown() const { return shown_; }
    int Current() const;
    void Select(int item);
    int Count() const { return static_cast<int>(items_.size()); }
    const TGalleryItem& Item(int item) const { return items_[static_cast<std::size_t>(item)]; }
    const TGalleryCell& Cell(int item) const { return cells_[static_cast<std::size_t>(item)]; }
    const QImage* Thumbnail(int item) { return store_.Find(item); }
    QString ToolTipOf(int item) const;
    QString CounterText() const;  // "n of m"
    // True while thumbnails of the cells in view are waiting or being made.
    bool Filling() const;
    const TThumbnailStore& Store() const { return store_; }
    // Drops the work waiting (the gallery is out of sight).
    void CancelWork();

    QLineEdit* FilterField = nullptr;
    QSlider* SizeSlider = nullptr;
    QLabel* Counter = nullptr;
    TGalleryGrid* Grid = nullptr;

signals:
    void OpenItem(int item);
    void Back();
    void CellSizeChanged(int size);

protected:
    void showEvent(QShowEvent* event) override;

private:
    friend class TGalleryGrid;
    void Refilter(int keep);
    // A worker's result, kept until the UI thread takes it (Deliver).
    struct TMade {
        unsigned generation;
        int item;
        TGalleryThumb thumb;
    };
    void Post(TMade made);  // any thread
    // A worker's entry of the desktop's cache, written once no cell waits
    // to be made (any thread).
    void WriteLater(TGalleryCacheWrite write);
    // Takes the results posted, for a few milliseconds at most at a time,
    // so that a burst of them never holds the UI thread long.
    void Deliver();
    void Made(TMade made);
    // Schedules the cells in view (then those a screen below and above)
    // that have no picture; from the event loop, once for many calls.
    void ScheduleSoon();
    void Schedule();
    void UpdateCounter();

    std::vector<TGalleryItem> items_;
    std::vector<TGalleryCell> cells_;
    std::vector<int> shown_;
    int selected_ = -1;  // position in shown_
    int cellSize_ = kDefaultGalleryCell;
    unsigned generation_ = 0;  // a result of another generation is stale
    bool scheduled_ = false;
    bool more_ = false;  // the last schedule was cut at the queue's bound
    TThumbnailStore store_;
    std::shared_ptr<const TThumbnailCache> cache_;
    mutable std::mutex madeMutex_;
    std::vector<TMade> made_;      // posted, not yet delivered
    bool deliveryPosted_ = false;  // a Deliver call is on its way
    std::mutex writesMutex_;
    std::vector<TGalleryCacheWrite> writes_;  // cache entries to write, under writesMutex_
    std::atomic<bool> closing_{false};        // the view is going: no more writes
    std::unique_ptr<TThumbnailPool> pool_;
};

// The grid of cells (custom drawn; only the cells in view and changed are
// painted, each cell's lines of text laid out once and kept until the cell,
// its size or the font changes).
class TGalleryGrid : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit TGalleryGrid(TGalleryView* gallery);
    int Columns() const;
    QSize CellBox() const;  // one cell with its name lines
    int RowsInView() const;
    // The position in Shown() of the cell at viewport point `p`, or -1.
    int PositionAt(QPoint p) const;
    QRect CellRect(int position) const;  // in the viewport
    void EnsureVisible(int position);
    // Positions in Shown() of the cells in view, first to last.
    void InView(int& first, int& last) const;
    void Relayout();
    // Forgets the laid out texts (new items, another cell size).
    void ForgetTexts() { texts_.clear(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool viewportEvent(QEvent* event) override;

    void changeEvent(QEvent* event) override;

private:
    // A cell's lines of text as laid out for its state.
    struct TCellTexts {
        bool made = false;
        int width = 0;  // the width they were elided to
        std::vector<QStaticText> lines;
    };
    const TCellTexts& TextsOf(int item, int width);
    void Move(int to);
    TGalleryView* gallery_;
    int wheelSteps_ = 0;
    std::unordered_map<int, TCellTexts> texts_;
};

// The gallery's grid, filter field, counter and size slider (GalleryView.h).
#include "app/GalleryView.h"

#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QSlider>
#include <QStatusBar>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>

#include "app/BrokenMark.h"
#include "app/ThumbnailCache.h"
#include "app/ThumbnailPool.h"
#include "formats/Results.h"
#include "platform/Bitmap.h"
#include "platform/Folder.h"

namespace {

constexpr int kPadding = 6;    // around a cell's picture
constexpr int kTextLines = 3;  // name, size, pages
constexpr int kSizeStep = 16;  // a Ctrl + wheel notch
constexpr int kCheckerSquare = 8;
// Pages of one image made by one task: an image is read up to the last page
// a task shows, so pages far into a large image are read once for several.
constexpr std::size_t kPagesATask = 8;
// The largest BMP the workers decode, as the viewer's bitmap may hold.
constexpr int kPictureAllocationLimitMB = int((TBitmap::kMaxPixels * 4 + (1 << 20) - 1) >> 20);

// The brush is built on the first call and kept for later ones. Its 16 by 16 tile has two dark
// squares on one diagonal, so copies laid side by side continue the pattern without a seam.
const QBrush& Checkerboard() {
    static const QBrush brush = [] {
        QImage tile(2 * kCheckerSquare, 2 * kCheckerSquare, QImage::Format_RGB32);
        tile.fill(QColor(0xCC, 0xCC, 0xCC));
        QPainter p(&tile);
        p.fillRect(0, 0, kCheckerSquare, kCheckerSquare, QColor(0x99, 0x99, 0x99));
        p.fillRect(kCheckerSquare, kCheckerSquare, kCheckerSquare, kCheckerSquare, QColor(0x99, 0x99, 0x99));
        return QBrush(tile);
    }();
    return brush;
}

}  // namespace

// Both strings are case-folded, and the text is wrapped in asterisks so that it may match anywhere
// in the name: "Cat" becomes "*cat*", and "a?c" becomes "*a?c*".
bool GalleryNameMatches(const QString& name, const QString& text) {
    if (text.isEmpty()) return true;
    return MatchesMask(name.toCaseFolded().toStdString(), "*" + text.toCaseFolded().toStdString() + "*");
}

// --- the view

TGalleryView::TGalleryView(QWidget* parent, std::shared_ptr<const TThumbnailCache> cache, int threads,
                           std::size_t budget, std::size_t queue)
    : QWidget(parent), store_(budget), cache_(std::move(cache)) {
    setObjectName(QStringLiteral("Gallery"));
    // Every picture a bitmap can hold gets through Qt's BMP reader (its
    // default limit is smaller); the viewer raises it to the same.
    QImageReader::setAllocationLimit(kPictureAllocationLimitMB);
    // A queue of 0 stands for the pool's own default capacity.
    pool_ = std::make_unique<TThumbnailPool>(threads, queue > 0 ? queue : TThumbnailPool::kDefaultCapacity);

    FilterField = new QLineEdit(this);
    FilterField->setObjectName(QStringLiteral("GalleryFilter"));
    FilterField->setPlaceholderText(QStringLiteral("Find by name (* and ? as wildcards)"));
    // The field never takes the focus. TGalleryGrid::keyPressEvent receives the keys and edits the
    // field through insert, backspace and clear, so arrows and Enter keep working on the grid
    // while a filter is typed.
    FilterField->setFocusPolicy(Qt::NoFocus);
    FilterField->setClearButtonEnabled(false);
    FilterField->hide();
    Grid = new TGalleryGrid(this);
    Grid->setObjectName(QStringLiteral("GalleryGrid"));
    auto* bar = new QStatusBar(this);
    bar->setObjectName(QStringLiteral("GalleryStatus"));
    bar->setSizeGripEnabled(false);
    Counter = new QLabel(bar);
    Counter->setObjectName(QStringLiteral("GalleryCounter"));
    bar->addWidget(Counter, 1);
    SizeSlider = new QSlider(Qt::Horizontal, bar);
    SizeSlider->setObjectName(QStringLiteral("GallerySize"));
    // The range has to be set before the value: a new slider ends at 99 and would cut the default
    // cell size of 128 down to that.
    SizeSlider->setRange(kMinGalleryCell, kMaxGalleryCell);
    SizeSlider->setSingleStep(8);
    SizeSlider->setPageStep(kSizeStep * 2);
    SizeSlider->setValue(cellSize_);
    SizeSlider->setFixedWidth(160);
    SizeSlider->setFocusPolicy(Qt::NoFocus);
    SizeSlider->setToolTip(QStringLiteral("Cell size"));
    bar->addPermanentWidget(SizeSlider);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(FilterField);
    layout->addWidget(Grid, 1);
    layout->addWidget(bar);
    // Focus given to the gallery as a whole lands on the grid, where the keys are handled.
    setFocusProxy(Grid);

    connect(SizeSlider, &QSlider::valueChanged, this, [this](int v) { SetCellSize(v); });
    // Typing, SetFilter and Escape all take effect here. Current() is evaluated before Refilter
    // empties shown_, and it gives an item index, not a position, so the selection stays on the
    // same item when its place in the grid changes.
    connect(FilterField, &QLineEdit::textChanged, this, [this] {
        FilterField->setVisible(!FilterField->text().isEmpty());
        Refilter(Current());
    });
    UpdateCounter();
}

TGalleryView::~TGalleryView() {
    // No worker may hand a result to this object once it is going; the
    // entries not written yet are made again another time.
    closing_ = true;
    // closing_ is set before this so that a worker busy in WriteLater's loop leaves it after the
    // entry in hand instead of writing all that has gathered. The tasks hold a bare pointer to
    // this view, so they have to be stopped before its members go.
    pool_->Stop();
}

// Replaces everything that is indexed by item. Cancel drops the waiting tasks, while a task
// already running still posts its result; the raised generation lets Made recognise it, since its
// item number now means another item. cells_ must stay as long as items_.
void TGalleryView::SetItems(std::vector<TGalleryItem> items, int current) {
    pool_->Cancel();
    ++generation_;
    store_.Clear();
    items_ = std::move(items);
    cells_.assign(items_.size(), TGalleryCell{});
    Grid->ForgetTexts();
    // With its signals on, clearing the field would run Refilter with a Current() taken from the
    // old shown_ list. As the handler is silenced, the field is hidden by hand and Refilter is
    // called once, with the wanted item.
    const QSignalBlocker block(FilterField);
    FilterField->clear();
    FilterField->hide();
    Refilter(current);
}

void TGalleryView::SetCellSize(int size) {
    size = std::clamp(size, kMinGalleryCell, kMaxGalleryCell);
    // Also ends the round trip when a call made here comes back through the slider with the same
    // size.
    if (size == cellSize_) return;
    cellSize_ = size;
    {
        // The size may come from the wheel or a caller, so the slider has to follow it, without
        // its valueChanged calling this method again.
        const QSignalBlocker block(SizeSlider);
        SizeSlider->setValue(size);
    }
    pool_->Cancel();
    ++generation_;
    store_.Clear();
    Grid->ForgetTexts();
    // A cell that failed stays made, so its error remains and it is not tried again for the new
    // size.
    for (TGalleryCell& c : cells_) c.made = c.made && !c.picture;  // pictures are made again at the new size
    Grid->Relayout();
    if (selected_ >= 0) Grid->EnsureVisible(selected_);
    ScheduleSoon();
    emit CellSizeChanged(size);
}

void TGalleryView::SetFilter(const QString& text) { FilterField->setText(text); }
QString TGalleryView::Filter() const { return FilterField->text(); }

// Turns the selected position into an item index. The two differ once a filter is set: with shown_
// holding 1, 3 and 4, position 1 is item 3.
int TGalleryView::Current() const {
    return selected_ >= 0 && selected_ < int(shown_.size()) ? shown_[std::size_t(selected_)] : -1;
}

// An item that the filter hides leaves the selection as it was.
void TGalleryView::Select(int item) {
    const auto found = std::find(shown_.begin(), shown_.end(), item);
    if (found == shown_.end()) return;
    selected_ = int(found - shown_.begin());
    Grid->EnsureVisible(selected_);
    Grid->viewport()->update();
}

// `keep` is an item index, and the first match is selected when that item is filtered out. If
// items 1, 3 and 4 match, keep = 3 gives position 1, while keep = 2 gives position 0, which is
// item 1. shown_ stays in ascending order, which lets Schedule find neighbouring pages side by
// side.
void TGalleryView::Refilter(int keep) {
    const QString text = FilterField->text();
    shown_.clear();
    for (int i = 0; i < int(items_.size()); ++i)
        if (GalleryNameMatches(items_[std::size_t(i)].name, text)) shown_.push_back(i);
    selected_ = shown_.empty() ? -1 : 0;
    if (const auto found = std::find(shown_.begin(), shown_.end(), keep); found != shown_.end())
        selected_ = int(found - shown_.begin());
    // The scroll range has to fit the new list before EnsureVisible sets the bar, because the bar
    // clamps its value to that range.
    Grid->Relayout();
    if (selected_ >= 0) Grid->EnsureVisible(selected_);
    Grid->viewport()->update();
    UpdateCounter();
    ScheduleSoon();
}

void TGalleryView::UpdateCounter() { Counter->setText(CounterText()); }

QString TGalleryView::CounterText() const { return QStringLiteral("%1 of %2").arg(shown_.size()).arg(items_.size()); }

// A failed cell explains itself with its error; one that is fine or still waiting gives its full
// name, which the cell may show shortened.
QString TGalleryView::ToolTipOf(int item) const {
    const TGalleryCell& cell = Cell(item);
    if (cell.made && cell.result != rc::kOk) return cell.error;
    return Item(item).name;
}

void TGalleryView::CancelWork() { pool_->Cancel(); }

void TGalleryView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    ScheduleSoon();
}

bool TGalleryView::Filling() const {
    // The lock is held while the pool is asked as well. Post needs the same lock, so a worker
    // cannot hand over its result between the two tests.
    std::lock_guard<std::mutex> lock(madeMutex_);
    return scheduled_ || deliveryPosted_ || pool_->Busy();
}

// Many calls in one pass of the event loop, as during scrolling, end in a single Schedule. The
// flag is lowered before Schedule runs, so a request made from then on starts a new timer.
void TGalleryView::ScheduleSoon() {
    if (scheduled_) return;
    scheduled_ = true;
    QTimer::singleShot(0, this, [this] {
        scheduled_ = false;
        Schedule();
    });
}

void TGalleryView::Schedule() {
    // Out of sight (the window went back to the picture), nothing is made.
    more_ = false;
    if (shown_.empty() || !isVisible()) {
        pool_->Cancel();
        return;
    }
    // These values describe an empty range, which InView then overwrites.
    int first = 0, last = -1;
    Grid->InView(first, last);
    const int screen = std::max(last - first + 1, 1);
    std::vector<int> order;
    // Adds the items at these positions that need work, with the range cut to the list. A cell
    // needs work when it was not made yet, or when it had a picture that the store no longer
    // holds. A failed cell is made without a picture, so it is skipped.
    auto want = [&](int from, int to) {
        for (int pos = std::max(from, 0); pos <= std::min(to, int(shown_.size()) - 1); ++pos) {
            const int item = shown_[std::size_t(pos)];
            const TGalleryCell& cell = cells_[std::size_t(item)];
            if (!cell.made || (cell.picture && !store_.Has(item))) order.push_back(item);
        }
    };
    want(first, last);
    // The screen below, then the one above, as far as half the store's
    // budget holds them beside the cells in view (which they must not push
    // out of it).
    const std::size_t fits = store_.Budget() / (std::size_t(cellSize_) * std::size_t(cellSize_) * 4);
    // A cell of 128 pixels takes 128 * 128 * 4 = 65536 bytes, so a budget of 64 MiB would fit 1024
    // cells. Half of that, less a screen of 40, leaves room for 472, and the full 40 are made
    // ahead each way. The comparison comes first because the unsigned subtraction would wrap for a
    // large screen.
    const std::size_t room = fits / 2 > std::size_t(screen) ? fits / 2 - std::size_t(screen) : 0;
    const int ahead = int(std::min<std::size_t>(std::size_t(screen), room));
    want(last + 1, last + ahead);
    want(first - ahead, first - 1);
    std::vector<TThumbnailPool::TTask> tasks;
    tasks.reserve(order.size());
    // Copied into each task, so a result carries the generation it was scheduled under, not the
    // one current when it finishes.
    const unsigned generation = generation_;
    const int cell = cellSize_;
    for (std::size_t i = 0; i < order.size();) {
        const int item = order[i];
        const TGallerySource& source = items_[std::size_t(item)].source;
        // Following pages of one image go together, in one opening of it.
        std::size_t run = 1;
        // The item numbers must follow each other as well as the pages, because the task posts its
        // results as item + k. If items 10, 11, 12 and 14 are wanted and show pages 10, 11, 12 and
        // 14, the first three form one task and item 14 starts another. Items with page -1 skip
        // the loop and stay alone.
        while (source.page >= 0 && run < kPagesATask && i + run < order.size()) {
            const int next = order[i + run];
            const TGallerySource& s = items_[std::size_t(next)].source;
            if (next != item + int(run) || s.page != source.page + int(run) || s.path != source.path ||
                s.offset != source.offset)
                break;
            ++run;
        }
        if (source.page >= 0) {
            // The source is captured as a copy, although the variable is a reference: SetItems may
            // replace items_ on the UI thread while the worker still reads it.
            tasks.push_back({item, [this, generation, item, cell, source, count = int(run)] {
                                 std::vector<TGalleryThumb> thumbs = MakeGalleryPageThumbnails(source, count, cell);
                                 for (int k = 0; k < count; ++k)
                                     Post({generation, item + k, std::move(thumbs[std::size_t(k)])});
                             }});
        } else {
            // The task shares ownership of the cache, as it passes on only a bare pointer to it.
            tasks.push_back({item, [this, generation, item, cell, source, cache = cache_] {
                                 // The cell is shown first; its entry of the cache is written after.
                                 TGalleryCacheWrite later;
                                 Post({generation, item, MakeGalleryThumbnail(source, cell, cache.get(), &later)});
                                 WriteLater(std::move(later));
                             }});
        }
        i += run;
    }
    // Counted before the list is moved into the pool. An answer below this count sets more_, which
    // tells Deliver to schedule again later.
    const std::size_t wanted = tasks.size();
    more_ = pool_->Schedule(std::move(tasks)) < wanted;
}

// Each whole-image task ends here, even with nothing to write (no cache set), because it may be
// the one that finds the queue empty and has to write the entries gathered by others.
void TGalleryView::WriteLater(TGalleryCacheWrite write) {
    std::vector<TGalleryCacheWrite> now;
    {
        std::lock_guard<std::mutex> lock(writesMutex_);
        if (write.cache) writes_.push_back(std::move(write));
        // Cells still wait: they come first. The worker that finds none
        // waiting writes what has gathered.
        if (pool_->Waiting() != 0) return;
        // The swap gives each entry to exactly one worker and lets the writing run outside the
        // lock, so other workers can go on adding theirs.
        now.swap(writes_);
    }
    for (TGalleryCacheWrite& w : now) {
        if (closing_) return;
        WriteGalleryCacheEntry(w);
    }
}

// Only the post that finds no delivery under way queues a Deliver call. Fifty results posted
// before the UI thread gets round to them cost one event, not fifty.
void TGalleryView::Post(TMade made) {
    bool wake = false;
    {
        std::lock_guard<std::mutex> lock(madeMutex_);
        made_.push_back(std::move(made));
        wake = !deliveryPosted_;
        deliveryPosted_ = true;
    }
    if (wake)
        QMetaObject::invokeMethod(
            this, [this] { Deliver(); }, Qt::QueuedConnection);
}

// Works through the results in slices of 3 ms on the UI thread. The first result of a slice is
// taken whatever the time, so each pass makes progress even if one result uses up the whole slice.
void TGalleryView::Deliver() {
    constexpr qint64 kSliceNs = 3'000'000;
    QElapsedTimer slice;
    slice.start();
    std::vector<TMade> taken;
    {
        std::lock_guard<std::mutex> lock(madeMutex_);
        // Taking the whole list at once frees the lock, so workers can post while the cells are
        // updated.
        taken.swap(made_);
    }
    std::size_t i = 0;
    for (; i < taken.size() && (i == 0 || slice.nsecsElapsed() < kSliceNs); ++i) Made(std::move(taken[i]));
    std::lock_guard<std::mutex> lock(madeMutex_);
    if (i < taken.size()) {
        // The rest waits for the next pass of the event loop, before what came since.
        made_.insert(made_.begin(), std::make_move_iterator(taken.begin() + std::ptrdiff_t(i)),
                     std::make_move_iterator(taken.end()));
    }
    // A schedule cut at the queue's bound goes on before its list runs dry.
    if (more_ && pool_->Waiting() <= pool_->Capacity() / 2) ScheduleSoon();
    // The test and the lowered flag share one lock with Post. A result posted earlier is seen here
    // and gets another pass; one posted later finds the flag down and queues its own call.
    if (made_.empty()) {
        deliveryPosted_ = false;
    } else {
        QMetaObject::invokeMethod(
            this, [this] { Deliver(); }, Qt::QueuedConnection);
    }
}

// Runs on the UI thread, the only one that touches cells_ and store_. A result of another
// generation is dropped whole, as its item number or its picture size may no longer apply.
void TGalleryView::Made(TMade made) {
    const unsigned generation = made.generation;
    const int item = made.item;
    TGalleryThumb& thumb = made.thumb;
    if (generation != generation_ || item < 0 || item >= int(cells_.size())) {
        ScheduleSoon();  // its cell may still want a picture of this generation
        return;
    }
    TGalleryCell& cell = cells_[std::size_t(item)];
    cell.made = true;
    cell.result = thumb.result;
    cell.error = thumb.error;
    cell.width = thumb.width;
    cell.height = thumb.height;
    cell.pages = thumb.pages;
    // Read before the image is moved into the store. The flag stays true if the store later drops
    // the picture, and that is how Schedule knows to make it again.
    cell.picture = !thumb.image.isNull();
    if (cell.picture) store_.Put(item, std::move(thumb.image));
    // The result of an item hidden by the filter is kept as well; it just has no cell to repaint.
    const auto pos = std::find(shown_.begin(), shown_.end(), item);
    if (pos != shown_.end()) Grid->viewport()->update(Grid->CellRect(int(pos - shown_.begin())));
}

// --- the grid

TGalleryGrid::TGalleryGrid(TGalleryView* gallery) : QAbstractScrollArea(gallery), gallery_(gallery) {
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setAutoFillBackground(true);
    viewport()->setBackgroundRole(QPalette::Base);
}

// At a cell size of 128 and a line height of 16, the box is 128 + 12 = 140 wide and 140 + 48 + 6 =
// 194 high. Layout, painting and hit testing all start from this size.
QSize TGalleryGrid::CellBox() const {
    const int side = gallery_->cellSize_ + 2 * kPadding;
    return {std::max(side, kMinGalleryCell + 2 * kPadding), side + kTextLines * fontMetrics().height() + kPadding};
}

// At least 1, even in a viewport narrower than one cell, since other methods divide by it.
int TGalleryGrid::Columns() const { return std::max(1, viewport()->width() / CellBox().width()); }

int TGalleryGrid::RowsInView() const { return std::max(1, viewport()->height() / CellBox().height()); }

// The columns are centred and cells run row by row. With boxes of 140 by 194 in a viewport 1000
// wide there are 7 columns and a left margin of 10, so position 9 (row 1, column 2) lies at x =
// 290, y = 194 less the scroll value.
QRect TGalleryGrid::CellRect(int position) const {
    const QSize box = CellBox();
    const int columns = Columns();
    const int left = (viewport()->width() - columns * box.width()) / 2;
    return QRect(left + (position % columns) * box.width(),
                 (position / columns) * box.height() - verticalScrollBar()->value(), box.width(), box.height());
}

// The inverse of CellRect, and it has to use the same margin and scroll value. In that layout,
// unscrolled, the point (300, 200) gives row 1, column 2 and so position 9. The side margins and
// the free places after the last item give -1.
int TGalleryGrid::PositionAt(QPoint p) const {
    const QSize box = CellBox();
    const int columns = Columns();
    const int left = (viewport()->width() - columns * box.width()) / 2;
    if (p.x() < left || p.x() >= left + columns * box.width()) return -1;
    const int y = p.y() + verticalScrollBar()->value();
    if (y < 0) return -1;
    const int position = (y / box.height()) * columns + (p.x() - left) / box.width();
    return position < int(gallery_->shown_.size()) ? position : -1;
}

// Rows only partly in view count too. With 7 columns, rows of 194, a viewport 600 high and a
// scroll value of 100, the last pixel is at 699, in row 3, so the range is 0 to 27, cut to the
// list. An empty list gives last = -1, and loops over the range do not run.
void TGalleryGrid::InView(int& first, int& last) const {
    const QSize box = CellBox();
    const int columns = Columns();
    const int top = verticalScrollBar()->value();
    first = (top / box.height()) * columns;
    last =
        std::min(int(gallery_->shown_.size()) - 1, ((top + viewport()->height() - 1) / box.height() + 1) * columns - 1);
}

void TGalleryGrid::Relayout() {
    const QSize box = CellBox();
    // Rounded up, so a last row that is not full still counts: 15 cells in 7 columns make 3 rows.
    const int rows = (int(gallery_->shown_.size()) + Columns() - 1) / Columns();
    verticalScrollBar()->setRange(0, std::max(0, rows * box.height() - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setSingleStep(box.height() / 3);
    viewport()->update();
}

// Scrolls no further than needed. CellRect is in viewport coordinates, so a negative top is itself
// the distance to go back. A cell taller than the viewport is aligned by its top. QRect's bottom
// is the last pixel inside, hence the + 1: in a viewport of 600, a cell from 582 to 775 scrolls by
// 176 and then ends at 599.
void TGalleryGrid::EnsureVisible(int position) {
    const QRect r = CellRect(position);
    QScrollBar* bar = verticalScrollBar();
    if (r.top() < 0 || r.height() > viewport()->height())
        bar->setValue(bar->value() + r.top());
    else if (r.bottom() >= viewport()->height())
        bar->setValue(bar->value() + r.bottom() - viewport()->height() + 1);
}

// Another width can mean another number of columns, which puts the selected position in a
// different row.
void TGalleryGrid::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    Relayout();
    if (gallery_->selected_ >= 0) EnsureVisible(gallery_->selected_);
    gallery_->ScheduleSoon();
}

// Cells are placed from the scroll bar's value at paint time, so the viewport is repainted instead
// of shifted, and the cells that came into view are scheduled.
void TGalleryGrid::scrollContentsBy(int, int) {
    viewport()->update();
    gallery_->ScheduleSoon();
}

void TGalleryGrid::changeEvent(QEvent* event) {
    // The kept texts were laid out with the old font.
    if (event->type() == QEvent::FontChange) texts_.clear();
    QAbstractScrollArea::changeEvent(event);
}

// Lays a cell's lines out again only when its made state or the width has changed. The reference
// points into texts_, which a later call may empty, so the caller has to be done with it before
// asking for the next cell.
const TGalleryGrid::TCellTexts& TGalleryGrid::TextsOf(int item, int width) {
    // Bounded: the texts of cells long scrolled away go, all at once.
    constexpr std::size_t kMostKept = 8192;
    const TGalleryCell& cell = gallery_->cells_[std::size_t(item)];
    auto found = texts_.find(item);
    if (found != texts_.end() && found->second.made == cell.made && found->second.width == width) return found->second;
    if (found == texts_.end() && texts_.size() >= kMostKept) texts_.clear();
    TCellTexts& texts = texts_[item];
    texts.made = cell.made;
    texts.width = width;
    texts.lines.clear();
    const QFontMetrics metrics = fontMetrics();
    const auto line = [&](const QString& text) {
        QStaticText laid(text);
        // Without this, a name that looks like markup would be drawn as rich text.
        laid.setTextFormat(Qt::PlainText);
        laid.prepare(QTransform(), font());
        texts.lines.push_back(std::move(laid));
    };
    // Cut at the left, so the end of a long name stays readable.
    line(metrics.elidedText(gallery_->items_[std::size_t(item)].name, Qt::ElideLeft, width));
    if (cell.made && cell.result == rc::kOk) {
        line(QStringLiteral("%1 \u00D7 %2").arg(cell.width).arg(cell.height));
        line(cell.pages == 1 ? QStringLiteral("1 page") : QStringLiteral("%1 pages").arg(cell.pages));
    } else if (cell.made) {
        line(metrics.elidedText(cell.error, Qt::ElideRight, width));
    }
    return texts;
}

void TGalleryGrid::paintEvent(QPaintEvent* event) {
    QPainter p(viewport());
    const QRegion dirty = event->region();
    int first = 0, last = -1;
    InView(first, last);
    const int side = gallery_->cellSize_;
    const int lineHeight = fontMetrics().height();
    const QPalette& pal = palette();
    for (int pos = first; pos <= last; ++pos) {
        const QRect box = CellRect(pos);
        // When a single cell was made, the others in view are passed over.
        if (!dirty.intersects(box)) continue;
        const int item = gallery_->shown_[std::size_t(pos)];
        const TGalleryCell& cell = gallery_->cells_[std::size_t(item)];
        if (pos == gallery_->selected_) p.fillRect(box.adjusted(2, 2, -2, -2), pal.highlight());
        const QRect area(box.left() + (box.width() - side) / 2, box.top() + kPadding, side, side);
        // A cell that was made but whose picture has left the store fits none of these branches:
        // only its text is drawn until Schedule has the picture made again.
        if (const QImage* image = gallery_->store_.Find(item)) {
            // Made at the size it is drawn: copied, never scaled here.
            const QRect at(area.left() + (side - image->width()) / 2, area.top() + (side - image->height()) / 2,
                           image->width(), image->height());
            if (image->hasAlphaChannel()) p.fillRect(at, Checkerboard());
            p.drawImage(at.topLeft(), *image);
        } else if (cell.made && cell.result != rc::kOk) {
            DrawBrokenMark(p, area);
        } else if (!cell.made) {
            p.fillRect(area.adjusted(side / 4, side / 4, -side / 4, -side / 4), pal.alternateBase());
        }
        p.setPen(pos == gallery_->selected_ ? pal.highlightedText().color() : pal.text().color());
        const QRect line(box.left() + 2, area.bottom() + 2, box.width() - 4, lineHeight);
        const TCellTexts& texts = TextsOf(item, line.width());
        for (std::size_t k = 0; k < texts.lines.size(); ++k) {
            const QStaticText& text = texts.lines[k];
            const qreal x = line.left() + (line.width() - text.size().width()) / 2;
            p.drawStaticText(QPointF(x, line.top() + int(k) * lineHeight), text);
        }
    }
}

// Targets past either end are clamped, so the key handler need not check them. With 15 cells in 7
// columns, Down from position 10 asks for 17 and gets 14, and Up from 3 asks for -4 and gets 0.
void TGalleryGrid::Move(int to) {
    const int count = int(gallery_->shown_.size());
    if (count == 0) return;
    to = std::clamp(to, 0, count - 1);
    const int old = gallery_->selected_;
    gallery_->selected_ = to;
    // The old cell's rectangle is taken before EnsureVisible may scroll; a scroll repaints the
    // whole viewport anyway.
    if (old >= 0 && old < count) viewport()->update(CellRect(old));
    EnsureVisible(to);
    viewport()->update(CellRect(to));
}

void TGalleryGrid::keyPressEvent(QKeyEvent* event) {
    // Every key stays in the gallery: none reaches the window's own keys.
    event->accept();
    const int at = gallery_->selected_;
    const int columns = Columns();
    const int page = columns * RowsInView();
    switch (event->key()) {
        case Qt::Key_Left:
            Move(at - 1);
            return;
        case Qt::Key_Right:
            Move(at + 1);
            return;
        case Qt::Key_Up:
            Move(at - columns);
            return;
        case Qt::Key_Down:
            Move(at + columns);
            return;
        case Qt::Key_PageUp:
            Move(at - page);
            return;
        case Qt::Key_PageDown:
            Move(at + page);
            return;
        case Qt::Key_Home:
            Move(0);
            return;
        case Qt::Key_End:
            Move(int(gallery_->shown_.size()) - 1);
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (gallery_->Current() >= 0) emit gallery_->OpenItem(gallery_->Current());
            return;
        case Qt::Key_Escape:
            // The first Escape clears the filter, whose change signal refilters and hides the
            // field; only the next one leaves the gallery.
            if (!gallery_->FilterField->text().isEmpty())
                gallery_->FilterField->clear();
            else
                emit gallery_->Back();
            return;
        case Qt::Key_Backspace:
            gallery_->FilterField->backspace();
            return;
        default:
            break;
    }
    // Shift is not among the modifiers tested, so capitals and shifted signs can be typed. Keys
    // whose text is a control character, such as Tab, fail the isPrint test.
    const QString text = event->text();
    if ((event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) == 0 && !text.isEmpty() &&
        text.at(0).isPrint())
        gallery_->FilterField->insert(text);
}

void TGalleryGrid::mousePressEvent(QMouseEvent* event) {
    const int pos = PositionAt(event->position().toPoint());
    if (pos >= 0) Move(pos);
    // A click beside the cells keeps the selection but still brings the keys to the grid.
    setFocus();
}

void TGalleryGrid::mouseDoubleClickEvent(QMouseEvent* event) {
    const int pos = PositionAt(event->position().toPoint());
    if (pos < 0) return;
    // The selection moves first, so that Current() gives the item under the pointer.
    Move(pos);
    emit gallery_->OpenItem(gallery_->Current());
}

void TGalleryGrid::wheelEvent(QWheelEvent* event) {
    if (!(event->modifiers() & Qt::ControlModifier)) {
        QAbstractScrollArea::wheelEvent(event);
        return;
    }
    event->accept();
    // A wheel notch is 120 units, and finer devices send less at a time, so the rest is carried
    // over. Three events of 50 add up to 150: one notch, 16 pixels more, with 30 kept. Turning
    // back works alike with negative sums, and SetCellSize holds the range.
    wheelSteps_ += event->angleDelta().y();
    const int notches = wheelSteps_ / 120;
    if (notches == 0) return;
    wheelSteps_ -= notches * 120;
    gallery_->SetCellSize(gallery_->cellSize_ + notches * kSizeStep);
}

bool TGalleryGrid::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const int pos = PositionAt(help->pos());
        if (pos < 0) {
            QToolTip::hideText();
        } else {
            // The cell's rectangle lets Qt take the tip away once the pointer leaves that cell.
            QToolTip::showText(help->globalPos(), gallery_->ToolTipOf(gallery_->shown_[std::size_t(pos)]), viewport(),
                               CellRect(pos));
        }
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

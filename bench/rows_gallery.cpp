// The gallery rows, on a generated library of 10,000 small STI images, a
// generated folder of 2,000 STI files and (when it is there) the pages of
// the real 7,108-page font:
//   - all thumbnails on the pool (a worker per core) against the same made
//     on one thread, divided by the cores: goal <= 1.5 (and the same with
//     four workers, and the pool on pure arithmetic tasks, to tell the
//     gallery's cost from the cores other programs take);
//   - the first screen of the gallery (about 40 cells, in an offscreen
//     window of 1280 x 1024) complete against 1.5 x (its cells' one-thread
//     time / cores) + 16 ms: goal <= 1;
//   - the longest stretch the UI thread is busy (one pass of the event
//     loop, or a call of the gallery) while it fills and is scrolled page
//     by page to the end, against the 16 ms of a frame: goal <= 1;
//   - the heap held after every cell of the 10,000 was made (scrolled
//     through) against the store's budget + 20 MB: goal <= 1;
//   - from the key (G, in the main window of 1920 x 1080 on the folder of
//     2,000) to the first screen painted with every cell in view made, the
//     window's own paint path (names and sizes drawn), the desktop's cache
//     empty (cold) and filled (warm), against the same cells' thumbnails
//     on plain threads + 16 ms: goals <= 1; and cold against warm: goal
//     <= 1.2. The three runs take turns, the order turning each round.
// Thumbnails of the generated inputs skip the desktop's cache (the library's
// entries never use it; the folder's would be read back from it after the
// first pass).
#include <malloc.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QScrollBar>
#include <atomic>
#include <filesystem>
#include <memory>
#include <thread>

#include "Inputs.h"
#include "Ratio.h"
#include "app/GalleryThumbnail.h"
#include "app/GalleryView.h"
#include "app/MainFrm.h"
#include "app/ThumbnailCache.h"
#include "app/ThumbnailPool.h"
#include "formats/Slf.h"
#include "formats/Sti.h"
#include "settings/Settings.h"

namespace {

constexpr int kLibraryEntries = 10000;
constexpr int kFolderFiles = 2000;
constexpr int kCell = 128;
constexpr double kFrame = 0.016;

int Cores() { return static_cast<int>(std::max(1u, std::thread::hardware_concurrency())); }

std::string Ms(double seconds) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f ms", seconds * 1e3);
    return buf;
}

// An image of 1 to 4 glyph pages.
fx::Bytes SmallSti(int i) {
    fx::Sti sti;
    for (int p = 0; p <= i % 4; ++p) sti.pages.push_back(bench::Glyph(i + p));
    return sti.Build();
}

// The gallery's items of a generated library of `entries` small images.
std::vector<TGalleryItem> LibraryItems() {
    static const std::vector<TGalleryItem> items = [] {
        const std::string path = bench::Scratch() / "gallery.slf";
        std::vector<fx::SlfEntry> list;
        for (int i = 0; i < kLibraryEntries; ++i)
            list.push_back({"sprites\\s" + std::to_string(i) + ".sti", SmallSti(i)});
        fx::WriteFile(path, fx::Slf("data\\", list));
        TSlf slf;
        slf.Open(path, 0);
        // As the window gives them: the library opened once for all its cells.
        const std::shared_ptr<const TSharedFile> opened = TSharedFile::Open(path);
        std::vector<TGalleryItem> out;
        for (int i = 0; i < slf.Entries.Count(); ++i) {
            TGalleryItem item;
            item.name = QString::fromStdString(slf.Entry(i)->EntryName());
            item.source.path = path;
            item.source.offset = static_cast<std::int32_t>(slf.Entry(i)->EntryOffset());
            item.source.inLibrary = true;
            item.source.library = opened;
            out.push_back(item);
        }
        return out;
    }();
    return items;
}

std::vector<TGalleryItem> FolderItems() {
    static const std::vector<TGalleryItem> items = [] {
        const std::string dir = bench::Scratch() / "gallery-folder";
        std::filesystem::create_directories(dir);
        std::vector<TGalleryItem> out;
        for (int i = 0; i < kFolderFiles; ++i) {
            const std::string path = dir + "/s" + std::to_string(10000 + i) + ".sti";
            fx::WriteFile(path, SmallSti(i));
            TGalleryItem item;
            item.name = QString::fromStdString(path.substr(dir.size() + 1));
            item.source.path = path;
            out.push_back(item);
        }
        return out;
    }();
    return items;
}

// Every page of the real font.
std::vector<TGalleryItem> FontPageItems() {
    const std::string path = bench::RealFile("FONT10ARIAL.sti");
    std::vector<TGalleryItem> out;
    if (path.empty()) return out;
    TSti sti;
    if (sti.Open(path, 0) != rc::kOk) return out;
    for (int i = 0; i < sti.Pages().Count(); ++i) {
        TGalleryItem item;
        item.name = QString::fromStdString(sti.Pages()[i]);
        item.source.path = path;
        item.source.page = i;
        out.push_back(item);
    }
    return out;
}

void MakeOne(const std::vector<TGalleryItem>& items, std::size_t i) {
    TGalleryThumb t = MakeGalleryThumbnail(items[i].source, kCell, nullptr);
    benchmark::DoNotOptimize(t.image.constBits());
}

void MakeAll(const std::vector<TGalleryItem>& items, std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i) MakeOne(items, i);
}

// Every item's thumbnail on the pool, as the gallery schedules them.
void MakeAllOnPool(TThumbnailPool& pool, const std::vector<TGalleryItem>& items, std::atomic<std::size_t>* made) {
    std::vector<TThumbnailPool::TTask> tasks;
    tasks.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i)
        tasks.push_back({int(i), [&items, i, made] {
                             MakeOne(items, i);
                             if (made) ++*made;
                         }});
    pool.Schedule(std::move(tasks));
    pool.WaitIdle();
}

// Runs `work(i)` for i in [0, count) on `threads` plain threads that count
// the tasks off one atomic counter: no queue, no lock, no waiting but the
// join. What the machine's cores give for the work, with nothing of the
// pool's own in the way.
void OnPlainThreads(int threads, std::size_t count, const std::function<void(std::size_t)>& work) {
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> pool;
    pool.reserve(std::size_t(threads));
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&] {
            for (std::size_t i; (i = next.fetch_add(1)) < count;) work(i);
        });
    for (std::thread& t : pool) t.join();
}

void MakeAllOnPlainThreads(int threads, const std::vector<TGalleryItem>& items) {
    OnPlainThreads(threads, items.size(), [&](std::size_t i) { MakeOne(items, i); });
}

// workers: 0 for one per core (the gallery's pool).
void AllThumbnailsRow(benchmark::State& state, const std::vector<TGalleryItem>& items, const std::string& input,
                      int workers = 0) {
    const int cores = workers > 0 ? workers : Cores();
    TThumbnailPool pool(cores, items.size());
    std::atomic<std::size_t> made{0};
    const auto t = bench::TimePair(
        state, [&] { MakeAllOnPool(pool, items, &made); }, [&] { MakeAll(items, 0, items.size()); });
    const double ideal = t.yardstick / cores;
    bench::Report(state, {workers > 0 ? "gallery: the same on a pool of 4 / (one thread / 4)"
                                      : "gallery: all thumbnails on the pool / (one thread / cores)",
                          input, t.subject / ideal, bench::AtMost(1.5),
                          "pool " + Ms(t.subject) + ", one thread " + Ms(t.yardstick) + ", " + std::to_string(cores) +
                              " cores; " + std::to_string(made.load()) + " made"});
}

// The machine's own references, to tell the gallery's cost from the cores
// this (virtual) machine gives at the moment: the same thumbnails, and as
// many tasks of pure arithmetic (about as long as a thumbnail each, no
// memory beyond a small buffer), on plain threads against one thread.
void PlainThumbnailsRow(benchmark::State& state, const std::vector<TGalleryItem>& items, const std::string& input) {
    const int cores = Cores();
    const auto t = bench::TimePair(
        state, [&] { MakeAllOnPlainThreads(cores, items); }, [&] { MakeAll(items, 0, items.size()); });
    bench::Report(state, {"reference: the same thumbnails on plain threads / (one thread / cores)", input,
                          t.subject / (t.yardstick / cores), bench::AtMost(1.5),
                          "plain threads " + Ms(t.subject) + ", one thread " + Ms(t.yardstick)});
}

void PoolAgainstPlainRow(benchmark::State& state, const std::vector<TGalleryItem>& items, const std::string& input) {
    const int cores = Cores();
    TThumbnailPool pool(cores, items.size());
    const auto t = bench::TimePair(
        state, [&] { MakeAllOnPool(pool, items, nullptr); }, [&] { MakeAllOnPlainThreads(cores, items); });
    bench::Report(state,
                  {"gallery: all thumbnails on the pool / the same on plain threads", input, t.subject / t.yardstick,
                   bench::AtMost(1.1), "pool " + Ms(t.subject) + ", plain threads " + Ms(t.yardstick)});
}

void ArithmeticRow(benchmark::State& state) {
    const int cores = Cores();
    constexpr int kTasks = 10000;
    const auto work = [] {
        std::uint32_t buf[1024];
        for (std::uint32_t i = 0; i < 1024; ++i) buf[i] = i;
        for (int k = 0; k < 12; ++k)
            for (std::uint32_t i = 0; i < 1024; ++i)
                buf[i] = buf[i] * 1664525u + 1013904223u + (buf[(i + 1) & 1023] >> 7);
        benchmark::DoNotOptimize(buf[7]);
    };
    const auto t = bench::TimePair(
        state, [&] { OnPlainThreads(cores, kTasks, [&](std::size_t) { work(); }); },
        [&] {
            for (int i = 0; i < kTasks; ++i) work();
        });
    bench::Report(state, {"reference: arithmetic tasks on plain threads / (one thread / cores)", "10,000 tasks",
                          t.subject / (t.yardstick / cores), bench::AtMost(1.5),
                          "plain threads " + Ms(t.subject) + ", one thread " + Ms(t.yardstick)});
}
void BM_Ratio_GalleryAll_Reference(benchmark::State& s) { ArithmeticRow(s); }
BENCHMARK(BM_Ratio_GalleryAll_Reference)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(6);

void BM_Ratio_GalleryAll_Library(benchmark::State& s) { AllThumbnailsRow(s, LibraryItems(), "library of 10,000"); }
void BM_Ratio_GalleryAll_Folder(benchmark::State& s) { AllThumbnailsRow(s, FolderItems(), "folder of 2,000"); }
// The pool's own overhead, apart from the cores other programs take: four
// workers, which a shared machine has free more often than all.
void BM_Ratio_GalleryAll_Library4(benchmark::State& s) { AllThumbnailsRow(s, LibraryItems(), "library of 10,000", 4); }
void BM_Ratio_GalleryAll_LibraryPlain(benchmark::State& s) {
    PlainThumbnailsRow(s, LibraryItems(), "library of 10,000");
}
void BM_Ratio_GalleryAll_LibraryPool(benchmark::State& s) {
    PoolAgainstPlainRow(s, LibraryItems(), "library of 10,000");
}
void BM_Ratio_GalleryAll_FolderPool(benchmark::State& s) { PoolAgainstPlainRow(s, FolderItems(), "folder of 2,000"); }
BENCHMARK(BM_Ratio_GalleryAll_Library)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(6);
BENCHMARK(BM_Ratio_GalleryAll_Library4)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(6);
BENCHMARK(BM_Ratio_GalleryAll_Folder)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_Ratio_GalleryAll_LibraryPlain)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(6);
BENCHMARK(BM_Ratio_GalleryAll_LibraryPool)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(6);
BENCHMARK(BM_Ratio_GalleryAll_FolderPool)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// --- the gallery in a window (Qt's offscreen platform)

QApplication& App() {
    static QApplication* app = [] {
        if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
        static int argc = 1;
        static char name[] = "velmora_bench";
        static char* argv[] = {name, nullptr};
        return new QApplication(argc, argv);  // lives to the end of the program
    }();
    return *app;
}

struct TWindowGallery {
    std::unique_ptr<TGalleryView> view;
    double longest = 0;  // the longest stretch of the UI thread seen, in seconds
    explicit TWindowGallery(std::shared_ptr<const TThumbnailCache> cache = nullptr, int cell = kCell,
                            QSize size = QSize(1280, 1024)) {
        App();
        view = std::make_unique<TGalleryView>(nullptr, std::move(cache));
        view->SetCellSize(cell);
        view->resize(size);
        view->show();
        Pass();
    }
    // One pass of the event loop, timed.
    void Pass() {
        QElapsedTimer t;
        t.start();
        QApplication::processEvents();
        longest = std::max(longest, t.nsecsElapsed() / 1e9);
    }
    bool InViewMade() const {
        int first = 0, last = -1;
        view->Grid->InView(first, last);
        for (int pos = first; pos <= last; ++pos)
            if (!view->Cell(view->Shown()[std::size_t(pos)]).made) return false;
        return true;
    }
    void FillView() {
        while (!InViewMade()) Pass();
    }
    void Settle() {
        while (view->Filling()) Pass();
        Pass();
    }
    void Timed(const std::function<void()>& call) {
        QElapsedTimer t;
        t.start();
        call();
        longest = std::max(longest, t.nsecsElapsed() / 1e9);
    }
};

void FirstScreenRow(benchmark::State& state, const std::vector<TGalleryItem>& items, const std::string& input) {
    if (items.empty()) {
        state.SkipWithError("no real data (set VELMORA_REALDATA or place ../shared/realdata)");
        return;
    }
    TWindowGallery g;
    g.Timed([&] { g.view->SetItems(items, 0); });
    g.FillView();
    int first = 0, last = -1;
    g.view->Grid->InView(first, last);
    const std::size_t cells = std::size_t(last - first + 1);
    const auto t = bench::TimePair(
        state,
        [&] {
            g.view->SetItems(items, 0);
            g.FillView();
        },
        [&] { MakeAll(items, 0, cells); }, [&] { g.Settle(); });
    const double allowed = 1.5 * t.yardstick / Cores() + kFrame;
    bench::Report(state, {"gallery: first screen / (1.5 x one thread / cores + 16 ms)", input, t.subject / allowed,
                          bench::AtMost(1),
                          std::to_string(cells) + " cells in " + Ms(t.subject) + ", one thread " + Ms(t.yardstick)});
}

void BM_Ratio_GalleryFirstScreen_Library(benchmark::State& s) {
    FirstScreenRow(s, LibraryItems(), "library of 10,000");
}
void BM_Ratio_GalleryFirstScreen_Folder(benchmark::State& s) { FirstScreenRow(s, FolderItems(), "folder of 2,000"); }
void BM_Ratio_GalleryFirstScreen_FontPages(benchmark::State& s) {
    FirstScreenRow(s, FontPageItems(), "real font, its 7,108 pages");
}
BENCHMARK(BM_Ratio_GalleryFirstScreen_Library)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_Ratio_GalleryFirstScreen_Folder)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_Ratio_GalleryFirstScreen_FontPages)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// Fills, then scrolls a page at a time to the end, each screen filled:
// every cell is made once, the store dropping the oldest.
void ScrollRows(benchmark::State& state, const std::vector<TGalleryItem>& items, const std::string& input,
                bool memory) {
    if (items.empty()) {
        state.SkipWithError("no real data (set VELMORA_REALDATA or place ../shared/realdata)");
        return;
    }
    for (auto _ : state) {
        malloc_trim(0);
        const std::int64_t before = std::int64_t(mallinfo2().uordblks);
        double held = 0;
        int screens = 0;
        double longest = 0;
        {
            TWindowGallery g;
            g.Timed([&] { g.view->SetItems(items, 0); });
            g.FillView();
            QScrollBar* bar = g.view->Grid->verticalScrollBar();
            while (bar->value() < bar->maximum()) {
                g.Timed([&] { bar->setValue(bar->value() + bar->pageStep()); });
                g.FillView();
                ++screens;
            }
            g.Settle();
            held = double(std::int64_t(mallinfo2().uordblks) - before);
            longest = g.longest;
            state.counters["store_MB"] = double(g.view->Store().Held()) / (1 << 20);
        }
        bench::Report(
            state, {"gallery: longest UI-thread stretch while filling and scrolling / 16 ms", input, longest / kFrame,
                    bench::AtMost(1), Ms(longest) + " longest, " + std::to_string(screens) + " screens scrolled"});
        if (memory) {
            const double allowed = double(TThumbnailStore::kDefaultBudget) + 20.0 * (1 << 20);
            bench::Report(state,
                          {"gallery: heap held after every cell was made / (budget + 20 MB)", input, held / allowed,
                           bench::AtMost(1), std::to_string(int(held / (1 << 20))) + " MB held, budget 64 MB"});
        }
    }
}

void BM_Ratio_GalleryScroll_Library(benchmark::State& s) { ScrollRows(s, LibraryItems(), "library of 10,000", true); }
void BM_Ratio_GalleryScroll_Folder(benchmark::State& s) { ScrollRows(s, FolderItems(), "folder of 2,000", false); }
void BM_Ratio_GalleryScroll_FontPages(benchmark::State& s) {
    ScrollRows(s, FontPageItems(), "real font, its 7,108 pages", false);
}
BENCHMARK(BM_Ratio_GalleryScroll_Library)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Ratio_GalleryScroll_Folder)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Ratio_GalleryScroll_FontPages)->Unit(benchmark::kMillisecond)->Iterations(1);

// --- 1,024 cells at once through the desktop's cache

// A window showing 1,024 cells of 64 px (32 x 32) fills them from files of
// their own, the cache empty (its entries written once no cell waits) and
// filled, in turn: cold / warm, goal <= 1.5.
void ThousandCellsRow(benchmark::State& state) {
    constexpr std::size_t kCells = 1024;
    const std::vector<TGalleryItem> all = FolderItems();
    const std::vector<TGalleryItem> items(all.begin(), all.begin() + kCells);
    const std::string root = bench::Scratch() / "gallery-1024/thumbnails";
    auto cache = std::make_shared<const TThumbnailCache>(QString::fromStdString(root));
    TWindowGallery g(cache, kMinGalleryCell, QSize(32 * (kMinGalleryCell + 12) + 40, 33 * 120));
    int first = 0, last = -1;
    const auto fill = [&] {
        g.view->SetItems(items, 0);
        g.FillView();
    };
    fill();
    g.Settle();
    g.view->Grid->InView(first, last);
    const std::size_t cells = std::size_t(last - first + 1);
    std::vector<double> cold, warm;
    bool coldFirst = true;
    for (auto _ : state) {
        double total = 0;
        for (int k = 0; k < 2; ++k) {
            const bool isCold = (k == 0) == coldFirst;
            if (isCold) std::filesystem::remove_all(root);
            const double t = bench::Seconds(fill);
            g.Settle();  // the entries written
            (isCold ? cold : warm).push_back(t);
            total += t;
        }
        coldFirst = !coldFirst;
        state.SetIterationTime(total);
    }
    const double c = bench::Median(cold), w = bench::Median(warm);
    bench::Report(state,
                  {"gallery: 1,024 cells at once, cold cache / warm", std::to_string(cells) + " cells of 64 px in view",
                   c / w, bench::AtMost(1.5), "cold " + Ms(c) + ", warm " + Ms(w)});
}
void BM_Ratio_GalleryThousandCells(benchmark::State& s) { ThousandCellsRow(s); }
BENCHMARK(BM_Ratio_GalleryThousandCells)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// --- from the key to the first screen painted, in the main window

// Tells when the gallery's grid is painted with every cell in view made.
class TPaintWatch : public QObject {
public:
    explicit TPaintWatch(TGalleryView* gallery) : gallery_(gallery) {}
    bool complete = false;  // a paint with every cell in view made was seen

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && !complete) {
            int first = 0, last = -1;
            gallery_->Grid->InView(first, last);
            bool all = last >= first;
            for (int pos = first; all && pos <= last; ++pos)
                all = gallery_->Cell(gallery_->Shown()[std::size_t(pos)]).made;
            complete = all;
        }
        return false;
    }

private:
    TGalleryView* gallery_;
};

void KeyToScreenRows(benchmark::State& state) {
    App();
    const std::vector<TGalleryItem>& items = FolderItems();
    const std::string cacheHome = bench::Scratch() / "gallery-cache";
    setenv("XDG_CACHE_HOME", cacheHome.c_str(), 1);
    Settings() = TSettings{};
    OverrideSettingsFilePath(bench::Scratch() / "gallery-key.ini");
    auto form = std::make_unique<TMainForm>();
    // As large as a full screen (the window's own limits are for the picture).
    form->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    form->resize(1920, 1080);
    form->show();
    QApplication::processEvents();
    if (form->OpenPath(items.front().source.path) != rc::kOk) {
        state.SkipWithError("the folder's first image does not open");
        return;
    }
    const auto press = [&](int key, const QString& text) {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(QApplication::focusWidget() ? QApplication::focusWidget() : form.get(), &event);
    };
    const auto settle = [&] {
        while (form->Gallery() && form->Gallery()->Filling()) QApplication::processEvents();
        QApplication::processEvents();
    };
    // The gallery made once, then back to the picture.
    press(Qt::Key_G, QStringLiteral("g"));
    TGalleryView* gallery = form->Gallery();
    if (!gallery) {
        state.SkipWithError("G opened no gallery");
        return;
    }
    settle();
    TPaintWatch watch(gallery);
    gallery->Grid->viewport()->installEventFilter(&watch);
    int first = 0, last = -1;
    gallery->Grid->InView(first, last);
    const std::size_t cells = std::size_t(last - first + 1);
    const QSize seen = gallery->Grid->viewport()->size();

    const auto back = [&] {
        press(Qt::Key_Escape, QString());
        settle();
    };
    const auto clearCache = [&] { std::filesystem::remove_all(cacheHome); };
    const auto keyToScreen = [&] {
        watch.complete = false;
        QElapsedTimer t;
        t.start();
        press(Qt::Key_G, QStringLiteral("g"));
        while (!watch.complete) QApplication::processEvents();
        return t.nsecsElapsed() / 1e9;
    };
    std::vector<double> cold, warm, plain;
    int turn = 0;
    for (auto _ : state) {
        double total = 0;
        for (int k = 0; k < 3; ++k) {
            switch ((k + turn) % 3) {
                case 0:
                    back();
                    clearCache();
                    cold.push_back(keyToScreen());
                    total += cold.back();
                    settle();  // the cache's entries written
                    break;
                case 1:
                    back();
                    // Filled: the cells in view have their entries.
                    if (!std::filesystem::exists(cacheHome)) {
                        keyToScreen();
                        settle();
                        back();
                    }
                    warm.push_back(keyToScreen());
                    total += warm.back();
                    settle();
                    break;
                default:
                    plain.push_back(bench::Seconds([&] {
                        OnPlainThreads(Cores(), cells, [&](std::size_t i) {
                            TGalleryThumb t = MakeGalleryThumbnail(items[i].source, kCell, nullptr);
                            benchmark::DoNotOptimize(t.image.constBits());
                        });
                    }));
                    total += plain.back();
                    break;
            }
        }
        ++turn;
        state.SetIterationTime(total);
    }
    back();
    form.reset();
    OverrideSettingsFilePath({});
    const double c = bench::Median(cold), w = bench::Median(warm), p = bench::Median(plain);
    const std::string input = std::to_string(cells) + " cells of 128 px in " + std::to_string(seen.width()) + " x " +
                              std::to_string(seen.height());
    const std::string detail = "cold " + Ms(c) + ", warm " + Ms(w) + ", plain threads " + Ms(p);
    bench::Report(state, {"gallery: G to the first screen painted, warm / (its cells on plain threads + 16 ms)", input,
                          w / (p + kFrame), bench::AtMost(1), detail});
    bench::Report(state, {"gallery: G to the first screen painted, cold / (its cells on plain threads + 16 ms)", input,
                          c / (p + kFrame), bench::AtMost(1), detail});
    bench::Report(state,
                  {"gallery: G to the first screen painted, cold / warm", input, c / w, bench::AtMost(1.2), detail});
}

void BM_Ratio_GalleryKeyToScreen(benchmark::State& s) { KeyToScreenRows(s); }
BENCHMARK(BM_Ratio_GalleryKeyToScreen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);

}  // namespace

// velmora-cli export: the pages of many STI images at once, on every core.
//
// Each PATH is an STI file, a folder (searched recursively for *.sti) or an
// SLF library (its STI entries). An image's pages go to DIR/<name>/ exactly
// as `extract` writes them (same names, same bytes): a file's name without
// its extension; below a folder, the path found there; inside a library,
// the library's name and the entry's path (as extract of the library
// unpacks it). With --png the pages are PNG
// files and the sheet's JSON lies beside them as NAME.sheet.json: what
// `sheet --png NAME.sheet.png --json NAME.sheet.json` writes (a name no
// page of the image can have).
//
// Work is shared by -j workers on the program's work pool (two queues and a lock
// are all it takes). A worker takes an image, opens it, checks the output
// limit, cuts its pages into blocks and writes them from the front; once no
// image is left to open, idle workers help with the blocks of the image
// that has most left, from the back (one helper an image: see kMaxWriting).
// So each worker holds one image of its own at most. Everything the workers
// share of an image (page names, the decoder's colour table) is made before
// its blocks are shared; after that the image is only read.
//
// The output limits of extract hold for every image, and for the run as a
// whole: all images together may write no more pixels than the limit of
// all their bytes together (so that many small files cannot each take the
// floor). The exit status is the result code of the first image that failed
// (in the order given and found); every failure is reported with its path,
// and the other images go on.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "cli/Commands.h"
#include "cli/ExitStatuses.h"
#include "formats/Limits.h"
#include "formats/SheetJson.h"
#include "formats/Slf.h"
#include "formats/StiDecoder.h"
#include "formats/StiExporter.h"
#include "platform/Bmp.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/PlatformError.h"
#include "platform/Png.h"
#include "platform/Text.h"
#include "platform/WorkPool.h"

namespace fs = std::filesystem;

namespace {

// A platform error (a file that cannot be written) ends an image with the
// result code of its cause (ResultOfPlatformError), as extract exits with.
// Pages of one image are shared out in blocks of about this many pixels
// (and at most kBlockPages pages), enough to outweigh taking a block.
constexpr std::uint64_t kBlockPixels = std::uint64_t(1) << 18;
constexpr int kBlockPages = 256;
// At most this many blocks of one image are written at once: the files of
// one folder are made one at a time by the kernel (the folder is locked to
// add a name), so more writers there only wait for each other. Measured on
// 40 images (8 copies of the real font among them) on 15 cores: every
// worker on the blocks of one image at a time took 2.1 s, one image a
// worker (with one helper at most) 0.44 s.
constexpr int kMaxWriting = 2;
constexpr auto kProgressInterval = std::chrono::milliseconds(100);

// One image of the run: where it is read from and where its pages go.
struct TImage {
    std::string subject;  // as messages name it: the path, or LIB.slf:ENTRY
    std::string file;     // the file opened (the library for an entry)
    std::int32_t offset = 0;
    std::uint64_t bytes = 0;  // the image's size (for the limits)
    std::string entry;        // the entry's name in its library, or ""
    std::string folder;       // DIR/<name>
    std::string refused;      // why it cannot be exported, found while listing
    rc refusedCode = rc::kOk;
};

class TRun;

// An open image whose pages are being written, shared by the blocks.
struct TOpenImage {
    TSti sti;
    std::vector<std::string> names;
    std::size_t image = 0;
    std::atomic<int> blocksLeft{0};
    // The image's bytes counted as done with each page written, for the
    // progress bar.
    std::uint64_t bytesPerPage = 0;
    std::atomic<std::uint64_t> credited{0};
    // Blocks not yet taken (first and last page), and how many are being
    // written; both under the run's lock.
    std::deque<std::pair<int, int>> blocks;
    int writing = 0;
};

struct TTask {
    std::size_t image = 0;                  // an image to open ...
    std::shared_ptr<TOpenImage> open;       // ... or a block of its pages
    int first = 0, last = 0;
};

class TRun {
public:
    TRun(std::vector<TImage> images, bool png, int jobs, const TPaletteChange* change = nullptr)
        : images_(std::move(images)), png_(png), jobs_(jobs), change_(change), results_(images_.size(), rc::kOk) {
        for (const TImage& image : images_) totalBytes_ += image.bytes;
        budget_ = limits::OutputPixelLimit(totalBytes_);
        for (std::size_t i = 0; i < images_.size(); ++i) opens_.push_back(i);
    }

    rc Go() {
        progress_ = isatty(STDERR_FILENO) == 1;
        start_ = std::chrono::steady_clock::now();
        std::vector<TWorkPool::TJob> workers;
        for (int i = 0; i < jobs_; ++i) workers.push_back(TWorkPool::Shared().Start([this] { Work(); }));
        if (progress_) {
            std::unique_lock lock(mutex_);
            while (imagesDone_ < images_.size()) {
                done_.wait_for(lock, kProgressInterval);
                DrawProgress(false);
            }
        }
        for (TWorkPool::TJob& t : workers) t.Wait();
        if (progress_) DrawProgress(true);
        rc status = rc::kOk;
        std::size_t failed = 0;
        for (rc r : results_) {
            if (r != rc::kOk && status == rc::kOk) status = r;
            failed += r != rc::kOk ? 1 : 0;
        }
        if (!progress_) {
            const double seconds = Elapsed();
            std::fprintf(stderr, "velmora-cli: export: %zu images, %llu pages in %.2f s (%.0f pages/s)%s\n",
                         images_.size() - failed, static_cast<unsigned long long>(pagesDone_.load()), seconds,
                         seconds > 0 ? static_cast<double>(pagesDone_.load()) / seconds : 0.0,
                         failed ? (", " + std::to_string(failed) + " failed").c_str() : "");
        }
        return status;
    }

private:
    double Elapsed() const {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    }

    // The progress line: images and pages done, rate and time left (from
    // the bytes of the images done, an image's counted page by page).
    // Called with the lock held.
    void DrawProgress(bool last) {
        constexpr int kBar = 24;
        const double fraction = totalBytes_ ? static_cast<double>(bytesDone_.load()) / static_cast<double>(totalBytes_)
                                            : static_cast<double>(imagesDone_) / std::max<std::size_t>(1, images_.size());
        const int filled = static_cast<int>(fraction * kBar);
        const double seconds = Elapsed();
        const double rate = seconds > 0 ? static_cast<double>(pagesDone_.load()) / seconds : 0;
        char left[32] = "";
        if (fraction > 0 && !last) {
            const int s = static_cast<int>(seconds * (1 - fraction) / fraction + 0.5);
            std::snprintf(left, sizeof left, ", %d:%02d left", s / 60, s % 60);
        }
        std::fprintf(stderr, "\r\033[K[%s%s] %zu/%zu images, %llu pages, %.0f pages/s%s%s",
                     std::string(static_cast<std::size_t>(filled), '#').c_str(),
                     std::string(static_cast<std::size_t>(kBar - filled), '-').c_str(), imagesDone_, images_.size(),
                     static_cast<unsigned long long>(pagesDone_.load()), rate, left, last ? "\n" : "");
        std::fflush(stderr);
    }

    // A failure of image i: reported at once (the first of each image only).
    void Fail(std::size_t i, rc code, const std::string& text) {
        std::lock_guard lock(mutex_);
        if (results_[i] != rc::kOk) return;
        results_[i] = code;
        if (progress_) std::fputs("\r\033[K", stderr);
        Complain(images_[i].subject, text);
    }

    // Image i is done; `credited` of its bytes were counted page by page.
    void Finished(std::size_t i, std::uint64_t credited = 0) {
        std::lock_guard lock(mutex_);
        ++imagesDone_;
        bytesDone_ += images_[i].bytes - std::min(credited, images_[i].bytes);
        done_.notify_all();
    }

    // The next task of a worker whose own image is `mine`: a block of it
    // (taken from the front), else an image to open, else a block taken
    // from the back of the open image with the most blocks left, unless
    // kMaxWriting blocks of it are being written already (files made in one
    // folder at once wait for each other in the kernel); false when none is
    // left for it.
    bool Take(std::shared_ptr<TOpenImage>& mine, TTask& task) {
        std::lock_guard lock(mutex_);
        if (mine && !mine->blocks.empty()) {
            task = TTask{mine->image, mine, mine->blocks.front().first, mine->blocks.front().second};
            mine->blocks.pop_front();
            ++mine->writing;
            return true;
        }
        mine.reset();
        if (!opens_.empty()) {
            task = TTask{opens_.front(), nullptr, 0, 0};
            opens_.pop_front();
            return true;
        }
        std::erase_if(active_, [](const std::shared_ptr<TOpenImage>& o) { return o->blocks.empty(); });
        std::shared_ptr<TOpenImage> best;
        for (const auto& o : active_)
            if (o->writing < kMaxWriting && (!best || o->blocks.size() > best->blocks.size())) best = o;
        if (!best) return false;
        task = TTask{best->image, best, best->blocks.back().first, best->blocks.back().second};
        best->blocks.pop_back();
        ++best->writing;
        return true;
    }

    void Work() {
        std::shared_ptr<TOpenImage> mine;
        TTask task;
        while (Take(mine, task)) {
            const std::size_t i = task.open ? task.open->image : task.image;
            if (!task.open) {
                mine = Open(i);
                continue;
            }
            try {
                WriteBlock(task);
            } catch (const std::bad_alloc&) {
                Fail(i, rc::kOutOfMemory, EOutOfResources().what());
                EndBlock(*task.open);
            } catch (const std::exception& e) {
                const TResult failure = ResultOfPlatformError(e);
                Fail(i, failure.code, failure.detail);
                EndBlock(*task.open);
            }
            std::lock_guard lock(mutex_);
            --task.open->writing;
        }
    }

    void EndBlock(TOpenImage& open) {
        if (open.blocksLeft.fetch_sub(1) == 1) Finished(open.image, open.credited);
    }

    // The pages of a block; EndBlock is left to the caller when a page
    // raises.
    void WriteBlock(const TTask& task) {
        TOpenImage& open = *task.open;
        for (int p = task.first; p < task.last; ++p) {
            const rc r = WritePage(open, p);
            if (r != rc::kOk) Fail(open.image, r, ResultMessage(r));
        }
        EndBlock(open);
    }

    // Page p as extract writes it: the BMP file of its name, or the PNG.
    rc WritePage(TOpenImage& open, int p) {
        const std::string path = images_[open.image].folder + "/" + open.names[static_cast<std::size_t>(p)];
        ++pagesDone_;
        open.credited += open.bytesPerPage;
        bytesDone_ += open.bytesPerPage;
        if (png_) return TStiExporter(open.sti).ExtractPagePng(p, ChangeFileExt(path, ".png"));
        TBitmap bitmap;
        return TStiExporter(open.sti).ExtractPageBmp(p, path, bitmap);
    }

    // Opens image i, checks its limits, makes its folder, then writes its
    // first page here and shares out the rest in blocks; returns the image
    // when it has blocks left. A platform error before the blocks are
    // shared ends the image here.
    std::shared_ptr<TOpenImage> Open(std::size_t i) {
        try {
            return OpenAndShare(i);
        } catch (const std::bad_alloc&) {
            Fail(i, rc::kOutOfMemory, EOutOfResources().what());
            Finished(i);
        } catch (const std::exception& e) {
            const TResult failure = ResultOfPlatformError(e);
            Fail(i, failure.code, failure.detail);
            Finished(i);
        }
        return nullptr;
    }

    std::shared_ptr<TOpenImage> OpenAndShare(std::size_t i) {
        const TImage& image = images_[i];
        if (!image.refused.empty()) {
            Fail(i, image.refusedCode, image.refused);
            Finished(i);
            return nullptr;
        }
        auto open = std::make_shared<TOpenImage>();
        open->image = i;
        TSti& sti = open->sti;
        const TResult opened = sti.Open(image.file, image.offset);
        rc r = opened;
        if (r == rc::kCannotOpenSti && opened.detail.empty()) {
            // Not opened at all: the cause says which status.
            const TResult why = WhyCannotRead(image.file, r);
            Fail(i, why.code, why.detail);
            Finished(i);
            return nullptr;
        }
        if (r != rc::kOk) {
            Fail(i, r, r == rc::kNotSti && !opened.detail.empty() ? opened.detail : ResultMessage(r));
            Finished(i);
            return nullptr;
        }
        if (change_ && (r = change_->ApplyTo(sti)) != rc::kOk) {
            Fail(i, r,
                 ResultMessage(r) + ": --recolour and --with-palette are for images of a palette; nothing was written");
            Finished(i);
            return nullptr;
        }
        // An entry is named by its name in the library, as extract names it.
        if (!image.entry.empty()) sti.FileName = image.entry;
        const int count = sti.Pages().Count();
        open->bytesPerPage = count ? image.bytes / static_cast<std::uint64_t>(count) : 0;
        open->names.reserve(static_cast<std::size_t>(count));
        for (int p = 0; p < count; ++p) open->names.push_back(sti.Pages()[p]);

        // extract's limit for this image, then the run's.
        TNameList all;
        for (const std::string& name : open->names) all.Add(name);
        const std::uint64_t pixels = sti.ClaimedPixels(all);
        const std::uint64_t limit = limits::OutputPixelLimit(image.bytes);
        if (!NoLimits() && pixels > limit) {
            Fail(i, rc::kNotSti,
                 "the pages named would take " + std::to_string(pixels) + " pixels, more than the limit of " +
                     std::to_string(limit) + " pixels for an image of " + std::to_string(image.bytes) +
                     " bytes (127 a byte, at least 16777216); nothing was written (--no-limits lifts the limit)");
            Finished(i);
            return nullptr;
        }
        if (!NoLimits() && pixelsClaimed_.fetch_add(pixels) + pixels > budget_) {
            Fail(i, rc::kNotSti,
                 "the run would write more than " + std::to_string(budget_) + " pixels, the limit for images of " +
                     std::to_string(totalBytes_) + " bytes in all; nothing was written of this image (--no-limits "
                     "lifts the limit)");
            Finished(i);
            return nullptr;
        }

        std::error_code ec;
        fs::create_directories(image.folder, ec);
        if (!fs::is_directory(image.folder)) {
            Fail(i, rc::kCannotCreateOutput,
                 image.folder + ": " + (ec ? "cannot create the folder: " + ec.message() : std::string("not a folder")));
            Finished(i);
            return nullptr;
        }
        if (png_) WriteJson(*open);
        if (count == 0) {
            Finished(i);
            return nullptr;
        }
        // The first page made here also makes the decoder's colour table
        // before any other worker reads the image.
        const rc first = WritePage(*open, 0);
        if (first != rc::kOk) Fail(i, first, ResultMessage(first));

        std::deque<std::pair<int, int>> blocks;
        for (int p = 1; p < count;) {
            int q = p;
            std::uint64_t blockPixels = 0;
            while (q < count && q - p < kBlockPages && blockPixels < kBlockPixels) {
                const TStiRecord& page = *sti.Page(q);
                blockPixels += std::uint64_t(std::max<int>(int(page.Width), 1)) *
                               std::uint64_t(std::max<int>(int(page.Height), 1));
                ++q;
            }
            blocks.emplace_back(p, q);
            p = q;
        }
        open->blocksLeft = static_cast<int>(blocks.size()) + 1;
        if (!blocks.empty()) {
            std::lock_guard lock(mutex_);
            open->blocks = std::move(blocks);
            active_.push_back(open);
        }
        EndBlock(*open);
        return open;
    }

    // NAME.sheet.json beside the pages: the frames of the sheet as sheet
    // --png NAME.sheet.png --json NAME.sheet.json writes them.
    void WriteJson(TOpenImage& open) {
        TSti& sti = open.sti;
        const std::string stem = ExtractFileName(images_[open.image].folder);
        int width = 0, height = 0;
        if (sti.IsTrueColor()) {
            width = sti.PictureWidth();
            height = sti.PictureHeight();
        } else {
            const TSheetRows rows(sti);
            width = rows.Width();
            height = rows.Height();
        }
        const std::string text = SheetJson(sti, stem + ".sheet.png", width, height);
        ReplaceFileContents(images_[open.image].folder + "/" + stem + ".sheet.json",
                            std::span<const char>(text.data(), text.size()), TDurability::kRemade);
    }

    std::vector<TImage> images_;
    const bool png_;
    const int jobs_;
    const TPaletteChange* const change_;  // made to every image before its pages, or null
    std::vector<rc> results_;
    std::deque<std::size_t> opens_;                  // images not yet opened
    std::vector<std::shared_ptr<TOpenImage>> active_;  // open images with blocks left

    std::mutex mutex_;
    std::condition_variable done_;
    bool progress_ = false;
    std::chrono::steady_clock::time_point start_;
    std::size_t imagesDone_ = 0;
    std::atomic<std::uint64_t> bytesDone_{0};  // of finished images, and pages written
    std::uint64_t totalBytes_ = 0;
    std::uint64_t budget_ = 0;
    std::atomic<std::uint64_t> pixelsClaimed_{0};
    std::atomic<std::uint64_t> pagesDone_{0};
};

bool HasExt(const std::string& path, const char* ext) { return SameText(ExtractFileExt(path), ext); }

std::uint64_t FileBytes(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
}

// The name of a path without its extension.
std::string Stem(const std::string& name) {
    const std::string ext = ExtractFileExt(name);
    return name.substr(0, name.size() - ext.size());
}

// The STI entries of a library (their current copies), below DIR/<library's
// name>/.
rc ListLibrary(const std::string& path, const std::string& dir, std::vector<TImage>& images) {
    TSlf slf;
    const rc r = slf.Open(path, 0);
    if (r != rc::kOk) {
        Complain(path, ResultMessage(r));
        return r;
    }
    const std::uint64_t size = FileBytes(path);
    const std::string root = dir + "/" + Stem(ExtractFileName(path));
    for (int i = 0; i < slf.Entries.Count(); ++i) {
        const std::string& name = slf.Entries[i];
        const TSlfRecord* record = slf.Entry(i);
        // The current copy of each file, as extract of the library unpacks.
        if (!HasExt(name, ".sti") || record->EntryState() != kSlfCurrent) continue;
        TImage image;
        image.subject = path + ":" + name;
        image.file = path;
        image.entry = name;
        image.offset = static_cast<std::int32_t>(record->EntryOffset());
        const std::uint64_t at = record->EntryOffset();
        image.bytes = at >= size ? 0 : std::min<std::uint64_t>(record->EntryLength(), size - at);
        std::vector<std::string> parts;
        const std::string why = SplitEntryPath(name, parts);
        if (!why.empty()) {
            image.refused = why + "; nothing was exported";
            image.refusedCode = rc::kCannotCreateOutput;
        } else {
            image.folder = root;
            for (std::size_t k = 0; k + 1 < parts.size(); ++k) image.folder += "/" + parts[k];
            image.folder += "/" + Stem(parts.back());
        }
        images.push_back(std::move(image));
    }
    return rc::kOk;
}

}  // namespace

rc ExportCommand(const std::vector<std::string>& args) {
    auto usage = [](const std::string& problem) {
        std::fprintf(stderr, "velmora-cli: %s\n", problem.c_str());
        std::fputs("Try 'velmora-cli --help'.\n", stderr);
        return kUsage;
    };
    bool png = false, haveDir = false;
    int jobs = static_cast<int>(TWorkPool::Cores());
    std::string dir;
    std::vector<std::string> paths;
    TPaletteChange change;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--") {
            paths.insert(paths.end(), args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end());
            break;
        }
        std::string problem;
        if (TakePaletteOption(args, i, change, problem)) {
            if (!problem.empty()) return usage(problem);
        } else if (a == "--png") {
            png = true;
        } else if (a == "-C") {
            if (i + 1 >= args.size()) return usage("-C needs a folder");
            if (haveDir) return usage("-C given twice");
            dir = args[++i];
            haveDir = true;
        } else if (a == "-j" || (a.size() > 2 && a.rfind("-j", 0) == 0)) {
            std::string n = a.size() > 2 ? a.substr(2) : std::string();
            if (n.empty()) {
                if (i + 1 >= args.size()) return usage("-j needs a number of jobs");
                n = args[++i];
            }
            if (n.empty() || n.size() > 4 || n.find_first_not_of("0123456789") != std::string::npos ||
                std::stoi(n) < 1)
                return usage("-j needs a number of jobs from 1 to 9999");
            jobs = std::stoi(n);
        } else if (a.size() > 1 && a[0] == '-') {
            return usage("export: unknown option '" + a + "'");
        } else {
            paths.push_back(a);
        }
    }
    if (!haveDir || dir.empty()) return usage("export needs an output folder (-C DIR)");
    if (paths.empty()) return usage("export needs at least one STI file, folder or SLF library");
    if (!change.Empty())
        if (const rc prepared = change.Prepare(); prepared != rc::kOk) return prepared;

    std::vector<TImage> images;
    rc status = rc::kOk;
    auto failed = [&](rc r) {
        if (status == rc::kOk) status = r;
    };
    for (const std::string& path : paths) {
        std::error_code ec;
        if (fs::is_directory(path, ec)) {
            std::vector<fs::path> found;
            fs::recursive_directory_iterator it(path, fs::directory_options::skip_permission_denied, ec), end;
            for (; !ec && it != end; it.increment(ec)) {
                std::error_code e;
                if (it->is_regular_file(e) && HasExt(it->path().filename().string(), ".sti")) found.push_back(it->path());
            }
            if (ec) {
                Complain(path, "cannot search the folder: " + ec.message());
                failed(rc::kCannotOpenSti);
            }
            std::sort(found.begin(), found.end());
            for (const fs::path& f : found) {
                TImage image;
                image.subject = image.file = f.string();
                image.bytes = FileBytes(image.file);
                const fs::path relative = f.lexically_relative(path);
                image.folder = dir + "/" + (relative.parent_path() / Stem(relative.filename().string())).string();
                images.push_back(std::move(image));
            }
        } else if (HasExt(path, ".slf")) {
            const rc r = ListLibrary(path, dir, images);
            if (r != rc::kOk) failed(r);
        } else {
            TImage image;
            image.subject = image.file = path;
            image.bytes = FileBytes(path);
            image.folder = dir + "/" + Stem(ExtractFileName(path));
            images.push_back(std::move(image));
        }
    }
    // Two images into one folder would mix their pages: the later one is
    // refused.
    {
        std::vector<std::pair<std::string, std::size_t>> folders;
        for (std::size_t i = 0; i < images.size(); ++i)
            if (images[i].refused.empty()) folders.emplace_back(fs::path(images[i].folder).lexically_normal(), i);
        std::stable_sort(folders.begin(), folders.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (std::size_t k = 1; k < folders.size(); ++k)
            if (folders[k].first == folders[k - 1].first) {
                TImage& later = images[std::max(folders[k].second, folders[k - 1].second)];
                const TImage& earlier = images[std::min(folders[k].second, folders[k - 1].second)];
                later.refused = "would be exported into the folder of " + earlier.subject + " (" + earlier.folder +
                                "); nothing was exported";
                later.refusedCode = rc::kCannotCreateOutput;
            }
    }
    const rc r = TRun(std::move(images), png, jobs, change.Empty() ? nullptr : &change).Go();
    return status != rc::kOk ? status : r;
}

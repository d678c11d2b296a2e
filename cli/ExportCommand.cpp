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
// page of the image can have), without the record of the sheet's pixels
// (no sheet is written beside it).
//
// The run streams: the paths are listed twice, once to count the images,
// their bytes and the folders they go to, then again to hand the images to
// the workers through a short queue. So what the run holds is a few
// images per worker, the queue and, while it is listed, one library's
// index; not a record of every image (a library of 100,000 entries, or a
// folder of 25,000 images, is exported in a few megabytes). The first pass
// keeps 16 bytes an image to find images that would share a folder.
//
// Work is shared by -j workers of the work pool (two queues and a lock
// are all it takes). A worker takes an image, opens it, checks the output
// limit, cuts its pages into blocks and writes them from the front; once no
// image is left to open, idle workers help with the blocks of the image
// that has most left, from the back (one helper an image: see kMaxWriting).
// So each worker holds one image of its own at most. Everything the workers
// share of an image (page names, the decoder's colour table) is made before
// its blocks are shared; after that the image is only read. An image is let
// go as soon as its last block is taken.
//
// The output limits of extract hold for every image, and for the run as a
// whole: all images together may write no more pixels than the limit of
// all their bytes together (so that many small files cannot each take the
// floor). The exit status is the result code of the first image that failed
// (in the order given and found); every failure is reported with its path,
// and the other images go on. A *.sti name in a folder that is no plain
// file (a pipe, a device, a folder, a link to nothing or a loop of links)
// is named and counted in the summary.
//
// SIGINT and SIGTERM stop the run between pages: every page written is
// whole (no page is cut off in the middle), a line names the images not
// finished, and the program exits with 128 + the signal's number, as a
// shell reports a program the signal ended.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <set>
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
// Images listed ahead of the workers, at most: kQueuedPerJob a worker.
constexpr std::size_t kQueuedPerJob = 16;
constexpr auto kProgressInterval = std::chrono::milliseconds(100);

// The signal that stops the run (SIGINT or SIGTERM), 0 while none came.
std::atomic<int> stopSignal{0};

extern "C" void OnStopSignal(int signal) {
    int none = 0;
    stopSignal.compare_exchange_strong(none, signal);
}

bool Stopped() { return stopSignal.load(std::memory_order_relaxed) != 0; }

// SIGINT and SIGTERM set stopSignal while the run lasts; the handlers
// before are put back after it.
class TStopSignals {
public:
    TStopSignals() {
        stopSignal = 0;
        struct sigaction action {};
        action.sa_handler = OnStopSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        sigaction(SIGINT, &action, &oldInt_);
        sigaction(SIGTERM, &action, &oldTerm_);
    }
    ~TStopSignals() {
        sigaction(SIGINT, &oldInt_, nullptr);
        sigaction(SIGTERM, &oldTerm_, nullptr);
    }
    TStopSignals(const TStopSignals&) = delete;
    TStopSignals& operator=(const TStopSignals&) = delete;

private:
    struct sigaction oldInt_ {};
    struct sigaction oldTerm_ {};
};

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
    std::size_t ordinal = 0;  // its place in the order given and found
};

// Something found while listing that is no image: a path or entry named
// with the reason, and the result code it gives the run (rc::kOk: none).
struct TFinding {
    std::string subject;
    std::string text;
    rc code = rc::kOk;
    bool skipped = false;  // counted in the summary as a *.sti name skipped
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

// What a *.sti name in a folder is when it is no plain file (links
// followed): "" for a plain file (or a link to one), else the reason it is
// skipped, with the code it gives the run. A folder is searched as every
// folder is (`searched`).
std::string OddEntry(const fs::directory_entry& e, rc& code, bool& searched) {
    std::error_code ec;
    const fs::file_status own = e.symlink_status(ec);
    searched = false;
    code = rc::kNotPlainFile;
    if (fs::is_symlink(own)) {
        const fs::file_status target = fs::status(e.path(), ec);
        if (ec) {
            code = rc::kCannotOpenSti;
            if (ec == std::errc::too_many_symbolic_link_levels) return "a loop of symbolic links; skipped";
            std::error_code le;
            const fs::path to = fs::read_symlink(e.path(), le);
            if (ec == std::errc::no_such_file_or_directory)
                return "a symbolic link to nothing (" + to.string() + "); skipped";
            return "a symbolic link that cannot be followed: " + ec.message() + "; skipped";
        }
        if (fs::is_regular_file(target)) return "";
        if (fs::is_directory(target)) return "a symbolic link to a folder, which is not searched; skipped";
        if (fs::is_fifo(target)) return "a symbolic link to a named pipe (FIFO), not a file; skipped";
        if (fs::is_socket(target)) return "a symbolic link to a socket, not a file; skipped";
        return "a symbolic link to a device, not a file; skipped";
    }
    if (fs::is_regular_file(own)) return "";
    if (fs::is_directory(own)) {
        searched = true;
        code = rc::kOk;
        return "a folder, not an STI file: searched as a folder, not read as an image";
    }
    if (fs::is_fifo(own)) return "a named pipe (FIFO), not a file; skipped";
    if (fs::is_socket(own)) return "a socket, not a file; skipped";
    return "a device, not a file; skipped";
}

// The images the paths name, in the order given and found, each handed to
// `image` as it is found (false from it stops the listing), and what is
// found that is no image to `finding`. Folders are searched depth first,
// each folder's names in sorted order (the order of sorting the paths
// found); a library's STI entries (their current copies) come in index
// order. Holds one folder's names, or one library's index, at a time.
class TLister {
public:
    using TImageSink = std::function<bool(TImage&&)>;
    using TFindingSink = std::function<void(const TFinding&)>;

    TLister(const std::vector<std::string>& paths, const std::string& dir) : paths_(paths), dir_(dir) {}

    // False when the sink stopped it.
    bool List(const TImageSink& image, const TFindingSink& finding) {
        image_ = &image;
        finding_ = &finding;
        ordinal_ = 0;
        const bool done = Walk();
        // The sinks live for this call only: no pointer to them is kept.
        image_ = nullptr;
        finding_ = nullptr;
        return done;
    }

private:
    bool Walk() {
        for (const std::string& path : paths_) {
            if (Stopped()) return false;
            std::error_code ec;
            bool go = true;
            if (fs::is_directory(path, ec)) {
                go = Folder(path, path);
            } else if (HasExt(path, ".slf")) {
                go = Library(path);
            } else {
                TImage one;
                one.subject = one.file = path;
                one.bytes = FileBytes(path);
                one.folder = dir_ + "/" + Stem(ExtractFileName(path));
                go = Give(std::move(one));
            }
            if (!go) return false;
        }
        return true;
    }

    bool Give(TImage&& image) {
        image.ordinal = ordinal_++;
        return (*image_)(std::move(image));
    }

    bool Folder(const fs::path& root, const fs::path& folder) {
        std::vector<fs::directory_entry> names;
        std::error_code ec;
        fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), end;
        for (; !ec && it != end; it.increment(ec)) names.push_back(*it);
        if (ec) {
            (*finding_)({folder.string(), "cannot search the folder: " + ec.message(), rc::kCannotOpenSti});
            if (folder == root) return true;
        }
        std::sort(names.begin(), names.end(),
                  [](const fs::directory_entry& a, const fs::directory_entry& b) { return a.path() < b.path(); });
        for (const fs::directory_entry& e : names) {
            if (Stopped()) return false;
            std::error_code se;
            const bool folderHere = e.symlink_status(se).type() == fs::file_type::directory;
            const bool sti = HasExt(e.path().filename().string(), ".sti");
            if (sti) {
                rc code = rc::kOk;
                bool searched = false;
                const std::string odd = OddEntry(e, code, searched);
                if (odd.empty()) {
                    TImage image;
                    image.subject = image.file = e.path().string();
                    image.bytes = FileBytes(image.file);
                    const fs::path relative = e.path().lexically_relative(root);
                    image.folder = dir_ + "/" + (relative.parent_path() / Stem(relative.filename().string())).string();
                    if (!Give(std::move(image))) return false;
                    continue;
                }
                (*finding_)({e.path().string(), odd, code, true});
            }
            if (folderHere && !Folder(root, e.path())) return false;
        }
        return true;
    }

    // The STI entries of a library (their current copies), below
    // DIR/<library's name>/.
    bool Library(const std::string& path) {
        TSlf slf;
        const rc r = slf.Open(path, 0);
        if (r != rc::kOk) {
            (*finding_)({path, ResultMessage(r), r});
            return true;
        }
        const std::uint64_t size = FileBytes(path);
        const std::string root = dir_ + "/" + Stem(ExtractFileName(path));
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
            if (!Give(std::move(image))) return false;
        }
        return true;
    }

    const std::vector<std::string>& paths_;
    const std::string dir_;
    const TImageSink* image_ = nullptr;
    const TFindingSink* finding_ = nullptr;
    std::size_t ordinal_ = 0;
};

std::string FolderKey(const std::string& folder) { return fs::path(folder).lexically_normal().string(); }

// What the first listing finds out: how many images and bytes, and which
// images would be exported into the folder of an image before them (by
// ordinal: the later one, the earlier one).
struct TCensus {
    std::size_t images = 0;
    std::uint64_t bytes = 0;
    std::map<std::size_t, std::size_t> sharing;  // later -> earlier
    std::set<std::size_t> wanted;                // the earlier ones
};

TCensus Count(TLister& lister) {
    TCensus census;
    // 16 bytes an image: the hash of its folder and its ordinal. Two equal
    // hashes are taken for one folder only once their names are compared
    // (TRun::Refuse).
    std::vector<std::pair<std::size_t, std::size_t>> keys;
    lister.List(
        [&](TImage&& image) {
            ++census.images;
            census.bytes += image.bytes;
            if (image.refused.empty())
                keys.emplace_back(std::hash<std::string>()(FolderKey(image.folder)), image.ordinal);
            return true;
        },
        [](const TFinding&) {});
    std::sort(keys.begin(), keys.end());
    for (std::size_t k = 1; k < keys.size(); ++k) {
        if (keys[k].first != keys[k - 1].first) continue;
        std::size_t first = k - 1;
        while (first > 0 && keys[first - 1].first == keys[k].first) --first;
        census.sharing[keys[k].second] = keys[first].second;
        census.wanted.insert(keys[first].second);
    }
    return census;
}

// An open image whose pages are being written, shared by the blocks.
struct TOpenImage {
    TImage image;
    TSti sti;
    std::vector<std::string> names;
    std::atomic<int> blocksLeft{0};
    std::atomic<int> pagesWritten{0};
    bool failed = false;  // under the run's lock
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
    std::shared_ptr<TOpenImage> open;
    bool opening = false;  // the image is to be opened, else a block of its pages
    int first = 0, last = 0;
};

class TRun {
public:
    TRun(TLister& lister, const TCensus& census, bool png, int jobs, const TPaletteChange* change = nullptr)
        : lister_(lister), census_(census), png_(png), jobs_(jobs), change_(change) {
        totalBytes_ = census.bytes;
        budget_ = limits::OutputPixelLimit(totalBytes_);
    }

    // The run's status: the listing's first failure, else the first
    // failed image's.
    rc Go() {
        progress_ = isatty(STDERR_FILENO) == 1;
        start_ = std::chrono::steady_clock::now();
        std::vector<TWorkPool::TJob> workers;
        for (int i = 0; i < jobs_; ++i) workers.push_back(TWorkPool::Shared().Start([this] { Work(); }));
        const std::size_t queueMost = kQueuedPerJob * static_cast<std::size_t>(jobs_);
        lister_.List(
            [&](TImage&& image) {
                Refuse(image);
                std::unique_lock lock(mutex_);
                while (opens_.size() >= queueMost && !Stopped()) {
                    space_.wait_for(lock, kProgressInterval);
                    if (progress_) DrawProgress(false);
                }
                if (Stopped()) return false;
                ++listed_;
                opens_.push_back(std::move(image));
                work_.notify_one();
                return true;
            },
            [&](const TFinding& finding) {
                std::lock_guard lock(mutex_);
                if (progress_) std::fputs("\r\033[K", stderr);
                Complain(finding.subject, finding.text);
                skipped_ += finding.skipped ? 1 : 0;
                if (finding.code != rc::kOk && listingStatus_ == rc::kOk) listingStatus_ = finding.code;
            });
        {
            std::unique_lock lock(mutex_);
            listingDone_ = true;
            work_.notify_all();
            if (progress_) {
                while (imagesDone_ < listed_ && !Stopped()) {
                    done_.wait_for(lock, kProgressInterval);
                    DrawProgress(false);
                }
            }
        }
        for (TWorkPool::TJob& t : workers) t.Wait();
        if (Stopped()) StopLine();
        if (progress_) DrawProgress(true);
        if (!progress_) {
            const double seconds = Elapsed();
            std::string tail;
            if (failed_) tail += ", " + std::to_string(failed_) + " failed";
            if (skipped_) tail += ", " + std::to_string(skipped_) + " *.sti names skipped";
            std::fprintf(stderr, "velmora-cli: export: %zu images, %llu pages in %.2f s (%.0f pages/s)%s\n",
                         imagesDone_ - failed_, static_cast<unsigned long long>(pagesDone_.load()), seconds,
                         seconds > 0 ? static_cast<double>(pagesDone_.load()) / seconds : 0.0, tail.c_str());
        }
        return listingStatus_ != rc::kOk ? listingStatus_ : firstFailure_;
    }

private:
    double Elapsed() const { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count(); }

    // An image that would be exported into the folder of one before it is
    // refused; the earlier ones' names are kept for the message.
    void Refuse(TImage& image) {
        if (!image.refused.empty()) return;
        if (census_.wanted.contains(image.ordinal)) earlier_[image.ordinal] = {image.subject, image.folder};
        const auto it = census_.sharing.find(image.ordinal);
        if (it == census_.sharing.end()) return;
        const auto first = earlier_.find(it->second);
        if (first == earlier_.end() || FolderKey(first->second.second) != FolderKey(image.folder)) return;
        image.refused = "would be exported into the folder of " + first->second.first + " (" + first->second.second +
                        "); nothing was exported";
        image.refusedCode = rc::kCannotCreateOutput;
    }

    // The line that says where a signal stopped the run.
    void StopLine() {
        const int signal = stopSignal.load();
        std::string names;
        for (const auto& [ordinal, subject] : unfinished_) names += (names.empty() ? "" : ", ") + subject;
        if (progress_) std::fputs("\r\033[K", stderr);
        std::fprintf(stderr,
                     "velmora-cli: export: stopped by %s after %zu of %zu images and %llu pages; every page written "
                     "is whole%s%s\n",
                     signal == SIGINT    ? "SIGINT"
                     : signal == SIGTERM ? "SIGTERM"
                                         : "a signal",
                     imagesDone_, census_.images, static_cast<unsigned long long>(pagesDone_.load()),
                     names.empty() ? "" : "; not finished: ", names.c_str());
    }

    // The progress line: images and pages done, rate and time left (from
    // the bytes of the images done, an image's counted page by page).
    // Called with the lock held.
    void DrawProgress(bool last) {
        constexpr int kBar = 24;
        const double fraction = totalBytes_
                                    ? static_cast<double>(bytesDone_.load()) / static_cast<double>(totalBytes_)
                                    : static_cast<double>(imagesDone_) / std::max<std::size_t>(1, census_.images);
        const int filled = std::clamp(static_cast<int>(fraction * kBar), 0, kBar);
        const double seconds = Elapsed();
        const double rate = seconds > 0 ? static_cast<double>(pagesDone_.load()) / seconds : 0;
        char left[32] = "";
        if (fraction > 0 && !last) {
            const int s = static_cast<int>(seconds * (1 - fraction) / fraction + 0.5);
            std::snprintf(left, sizeof left, ", %d:%02d left", s / 60, s % 60);
        }
        std::fprintf(stderr, "\r\033[K[%s%s] %zu/%zu images, %llu pages, %.0f pages/s%s%s",
                     std::string(static_cast<std::size_t>(filled), '#').c_str(),
                     std::string(static_cast<std::size_t>(kBar - filled), '-').c_str(), imagesDone_,
                     std::max(census_.images, listed_), static_cast<unsigned long long>(pagesDone_.load()), rate, left,
                     last ? "\n" : "");
        std::fflush(stderr);
    }

    // A failure of an image: reported at once (the first of each image
    // only).
    void Fail(TOpenImage& open, rc code, const std::string& text) {
        std::lock_guard lock(mutex_);
        if (open.failed) return;
        open.failed = true;
        ++failed_;
        if (code != rc::kOk && open.image.ordinal < firstFailureAt_) {
            firstFailureAt_ = open.image.ordinal;
            firstFailure_ = code;
        }
        if (progress_) std::fputs("\r\033[K", stderr);
        Complain(open.image.subject, text);
    }

    // The image is done; `credited` of its bytes were counted page by page.
    void Finished(TOpenImage& open) {
        std::lock_guard lock(mutex_);
        ++imagesDone_;
        unfinished_.erase(open.image.ordinal);
        bytesDone_ += open.image.bytes - std::min(open.credited.load(), open.image.bytes);
        done_.notify_all();
        work_.notify_all();
    }

    // The next task of a worker whose own image is `mine`: a block of it
    // (taken from the front), else an image to open, else a block taken
    // from the back of the open image with the most blocks left, unless
    // kMaxWriting blocks of it are being written already (files made in one
    // folder at once wait for each other in the kernel); waits while the
    // listing may still bring images; false when none is left for it, or a
    // signal stopped the run.
    bool Take(std::shared_ptr<TOpenImage>& mine, TTask& task) {
        std::unique_lock lock(mutex_);
        if (mine && !mine->blocks.empty() && !Stopped()) {
            task = TTask{mine, false, mine->blocks.front().first, mine->blocks.front().second};
            mine->blocks.pop_front();
            ++mine->writing;
            if (mine->blocks.empty()) std::erase(active_, mine);
            return true;
        }
        mine.reset();
        for (;;) {
            if (Stopped()) return false;
            if (!opens_.empty()) {
                auto open = std::make_shared<TOpenImage>();
                open->image = std::move(opens_.front());
                opens_.pop_front();
                space_.notify_one();
                task = TTask{std::move(open), true, 0, 0};
                return true;
            }
            std::shared_ptr<TOpenImage> best;
            for (const auto& o : active_)
                if (o->writing < kMaxWriting && (!best || o->blocks.size() > best->blocks.size())) best = o;
            if (best) {
                task = TTask{best, false, best->blocks.back().first, best->blocks.back().second};
                best->blocks.pop_back();
                ++best->writing;
                if (best->blocks.empty()) std::erase(active_, best);
                return true;
            }
            if (listingDone_ && active_.empty()) return false;
            work_.wait_for(lock, kProgressInterval);
        }
    }

    void Work() {
        std::shared_ptr<TOpenImage> mine;
        TTask task;
        while (Take(mine, task)) {
            if (task.opening) {
                mine = Open(task.open);
                continue;
            }
            WriteBlock(task);
            {
                std::lock_guard lock(mutex_);
                --task.open->writing;
                work_.notify_all();
            }
            task = TTask{};
        }
    }

    void EndBlock(TOpenImage& open) {
        if (open.blocksLeft.fetch_sub(1) == 1) Finished(open);
    }

    // A page whose file could not be written: the exporter gives the
    // platform's message with the code of its cause, where a page that
    // cannot be drawn comes with its code alone.
    static bool NotWrittenOut(const TResult& r) { return !r.Ok() && !r.detail.empty(); }

    // The pages of a block, up to a stop by a signal. A page that cannot be
    // drawn is named and the block goes on; a file that cannot be written
    // ends the block, with the code of its cause, as extract exits with it.
    void WriteBlock(const TTask& task) {
        TOpenImage& open = *task.open;
        for (int p = task.first; p < task.last && !Stopped(); ++p) {
            const TResult r = WritePage(open, p);
            if (r.Ok()) continue;
            Fail(open, r.code, r.Text());
            if (NotWrittenOut(r)) {
                EndBlock(open);
                return;
            }
        }
        if (!Stopped()) EndBlock(open);
    }

    // Page p as extract writes it: the BMP file of its name, or the PNG.
    // Counted once it is written, or once it is found not to be drawable.
    TResult WritePage(TOpenImage& open, int p) {
        const std::string path = open.image.folder + "/" + open.names[static_cast<std::size_t>(p)];
        TResult r = png_ ? TStiExporter(open.sti).ExtractPagePng(p, ChangeFileExt(path, ".png")) : [&] {
            TBitmap bitmap;
            return TStiExporter(open.sti).ExtractPageBmp(p, path, bitmap);
        }();
        if (NotWrittenOut(r)) return r;
        if (r.Ok()) {
            ++pagesDone_;
            ++open.pagesWritten;
        }
        open.credited += open.bytesPerPage;
        bytesDone_ += open.bytesPerPage;
        return r;
    }

    // Opens the image, checks its limits, makes its folder, then writes its
    // first page here and shares out the rest in blocks; returns the image
    // when it has blocks left. A platform error before the blocks are
    // shared ends the image here.
    std::shared_ptr<TOpenImage> Open(const std::shared_ptr<TOpenImage>& open) {
        try {
            return OpenAndShare(open);
        } catch (const std::exception& e) {
            const TResult failure = ResultOfPlatformError(e);
            Fail(*open, failure.code, failure.detail);
        }
        if (!Stopped()) Finished(*open);
        return nullptr;
    }

    std::shared_ptr<TOpenImage> OpenAndShare(const std::shared_ptr<TOpenImage>& open) {
        const TImage& image = open->image;
        auto end = [&](rc code, const std::string& text) -> std::shared_ptr<TOpenImage> {
            Fail(*open, code, text);
            Finished(*open);
            return nullptr;
        };
        if (!image.refused.empty()) return end(image.refusedCode, image.refused);
        TSti& sti = open->sti;
        const TResult opened = sti.Open(image.file, image.offset);
        rc r = opened;
        if (r == rc::kCannotOpenSti && opened.detail.empty()) {
            // Not opened at all: the cause says which status.
            const TResult why = WhyCannotRead(image.file, r);
            return end(why.code, why.detail);
        }
        if (r != rc::kOk) return end(r, r == rc::kNotSti && !opened.detail.empty() ? opened.detail : ResultMessage(r));
        if (change_ && (r = change_->ApplyTo(sti)) != rc::kOk)
            return end(r, ResultMessage(r) +
                              ": --recolour and --with-palette are for images of a palette; nothing was written");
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
        if (!NoLimits() && pixels > limit)
            return end(rc::kNotSti, "the pages named would take " + std::to_string(pixels) +
                                        " pixels, more than the limit of " + std::to_string(limit) +
                                        " pixels for an image of " + std::to_string(image.bytes) +
                                        " bytes (127 a byte, at least 16777216); nothing was written (--no-limits "
                                        "lifts the limit)");
        if (!NoLimits() && pixelsClaimed_.fetch_add(pixels) + pixels > budget_)
            return end(rc::kNotSti, "the run would write more than " + std::to_string(budget_) +
                                        " pixels, the limit for images of " + std::to_string(totalBytes_) +
                                        " bytes in all; nothing was written of this image (--no-limits lifts the "
                                        "limit)");

        std::error_code ec;
        fs::create_directories(image.folder, ec);
        if (!fs::is_directory(image.folder))
            return end(
                rc::kCannotCreateOutput,
                image.folder + ": " + (ec ? "cannot create the folder: " + ec.message() : std::string("not a folder")));
        if (Stopped()) return nullptr;
        {
            std::lock_guard lock(mutex_);
            unfinished_[image.ordinal] = image.subject;
        }
        if (png_) WriteJson(*open);
        if (count == 0) {
            Finished(*open);
            return nullptr;
        }
        // The first page made here also makes the decoder's colour table
        // before any other worker reads the image.
        const TResult first = WritePage(*open, 0);
        if (!first.Ok()) Fail(*open, first.code, first.Text());
        if (NotWrittenOut(first)) {
            // The image ends here, as one whose folder cannot be made.
            if (!Stopped()) Finished(*open);
            return nullptr;
        }
        if (Stopped()) return nullptr;

        std::deque<std::pair<int, int>> blocks;
        for (int p = 1; p < count;) {
            int q = p;
            std::uint64_t blockPixels = 0;
            while (q < count && q - p < kBlockPages && blockPixels < kBlockPixels) {
                const TStiRecord& page = *sti.Page(q);
                blockPixels +=
                    std::uint64_t(std::max<int>(page.Width, 1)) * std::uint64_t(std::max<int>(page.Height, 1));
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
            work_.notify_all();
        }
        EndBlock(*open);
        return open;
    }

    // NAME.sheet.json beside the pages: the frames of the sheet as sheet
    // --png NAME.sheet.png --json NAME.sheet.json writes them.
    void WriteJson(TOpenImage& open) {
        TSti& sti = open.sti;
        const std::string stem = ExtractFileName(open.image.folder);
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
        ReplaceFileContents(open.image.folder + "/" + stem + ".sheet.json",
                            std::span<const char>(text.data(), text.size()), TDurability::kRemade);
    }

    TLister& lister_;
    const TCensus& census_;
    const bool png_;
    const int jobs_;
    const TPaletteChange* const change_;  // made to every image before its pages, or null
    std::map<std::size_t, std::pair<std::string, std::string>> earlier_;  // ordinal -> subject, folder

    std::mutex mutex_;
    std::condition_variable done_, work_, space_;
    std::deque<TImage> opens_;                         // images listed, not yet opened
    std::vector<std::shared_ptr<TOpenImage>> active_;  // open images with blocks not yet taken
    std::map<std::size_t, std::string> unfinished_;    // open images by ordinal: their subjects
    bool listingDone_ = false;
    std::size_t listed_ = 0;
    rc listingStatus_ = rc::kOk;
    rc firstFailure_ = rc::kOk;
    std::size_t firstFailureAt_ = SIZE_MAX;
    std::size_t failed_ = 0, skipped_ = 0;
    bool progress_ = false;
    std::chrono::steady_clock::time_point start_;
    std::size_t imagesDone_ = 0;
    std::atomic<std::uint64_t> bytesDone_{0};  // of finished images, and pages written
    std::uint64_t totalBytes_ = 0;
    std::uint64_t budget_ = 0;
    std::atomic<std::uint64_t> pixelsClaimed_{0};
    std::atomic<std::uint64_t> pagesDone_{0};
};

}  // namespace

TResult ExportCommand(const std::vector<std::string>& args) {
    // A usage problem is said at once, with the hint.
    auto usage = [](const std::string& problem) -> TResult {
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
            if (n.empty() || n.size() > 4 || n.find_first_not_of("0123456789") != std::string::npos || std::stoi(n) < 1)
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
        if (TResult prepared = change.Prepare(); !prepared.Ok()) return prepared;

    // The signals are taken from before the first listing: a run stopped
    // while it lists has written nothing.
    const TStopSignals signals;
    TLister lister(paths, dir);
    const TCensus census = Count(lister);
    rc r = rc::kOk;
    if (!Stopped())
        r = TRun(lister, census, png, jobs, change.Empty() ? nullptr : &change).Go();
    else
        std::fprintf(stderr, "velmora-cli: export: stopped by %s while listing the images; nothing was written\n",
                     stopSignal.load() == SIGINT ? "SIGINT" : "SIGTERM");
    if (const int signal = stopSignal.load(); signal != 0) {
        // Ended here, as the signal would have ended the program: the
        // workers are joined and every file is closed.
        std::fflush(stderr);
        std::exit(128 + signal);
    }
    // Each image's failure was said as the run went, and the summary.
    return r;
}

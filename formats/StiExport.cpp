// Export of STI pages to BMP files (and the writing of many pages, BMP or
// PNG, on two threads), and the table of pages.
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <exception>
#include <functional>
#include <new>
#include <mutex>
#include <string>
#include <system_error>

#include "formats/Sti.h"
#include "formats/PlatformResult.h"
#include "formats/StiDecoder.h"
#include "formats/StiExporter.h"
#include "formats/StiStreamed.h"
#include "platform/Text.h"
#include "formats/StiDecode.h"
#include "platform/Bmp.h"
#include "platform/Paths.h"
#include "platform/PlatformError.h"
#include "platform/WorkPool.h"

namespace {

// An export of at least this many pages encodes and writes on two threads,
// handing pages over kPipelineBatch at a time (or fewer making
// kPipelineBatchBytes), at most kPipelineBatches batches ahead of the files.
constexpr int kPipelinedPages = 64;
constexpr std::size_t kPipelineBatch = 64;
constexpr std::size_t kPipelineBatchBytes = std::size_t(1) << 20;
constexpr std::size_t kPipelineBatches = 4;

// The file of a page named `name`: the name, or with `extension` for it.
std::string FileOf(const std::string& name, const std::string& extension) {
    return extension.empty() ? name : ChangeFileExt(name, extension);
}

constexpr char kHeading[] = "Name                                    Size     Width Height DispX DispY\n";
constexpr std::size_t kRuleLength = 79;
constexpr std::uint32_t kBmpHeaderSize = 54;
constexpr std::uint32_t kBytesPerPixel = 3;

// Three bytes a pixel and the BMP header, without row padding, in unsigned
// 32-bit arithmetic: negative sizes wrap around as they always have.
std::uint32_t ListedSize(std::int32_t width, std::int32_t height) {
    return static_cast<std::uint32_t>(width) * static_cast<std::uint32_t>(height) * kBytesPerPixel + kBmpHeaderSize;
}

void AppendRow(std::string& out, const std::string& pageName, std::uint32_t size, int width, int height, int dispX,
               int dispY) {
    // Control characters escaped; a name that fills its column keeps a space
    // after it.
    std::string name = EscapeControls(pageName);
    if (name.size() >= 40) name += ' ';
    constexpr char kRow[] = "%-40s%-10u%-6d%-6d%-6d%-6d\n";
    const int n = std::snprintf(nullptr, 0, kRow, name.c_str(), size, width, height, dispX, dispY);
    if (n <= 0) return;
    const std::size_t at = out.size();
    out.resize(at + static_cast<std::size_t>(n) + 1);
    std::snprintf(out.data() + at, static_cast<std::size_t>(n) + 1, kRow, name.c_str(), size, width, height, dispX,
                  dispY);
    out.resize(at + static_cast<std::size_t>(n));
}

}  // namespace

TResult TStiExporter::CaughtAtTheEdge(const std::function<rc()>& run) {
    try {
        return run();
    } catch (const EPlatformError& e) {
        return ResultOfPlatformError(e);
    } catch (const std::bad_alloc& e) {
        return ResultOfPlatformError(e);
    }
}

TResult TStiExporter::Extract(const TNameList& names) {
    // Each name is looked up as RenderPageByName would, through one index.
    TStiDecoder decoder(sti_);
    TBitmap bitmap;
    return CaughtAtTheEdge([&] {
        return ExportPages(
            names, "",
            [&decoder, &bitmap](int index, std::vector<std::uint8_t>& bytes) {
                const rc result = decoder.RenderPage(index, bitmap, 0, 0);
                if (result != rc::kOk) return result;
                bytes = EncodeBmp24(bitmap);
                return rc::kOk;
            },
            [](const std::string& file, std::span<const std::uint8_t> bytes) {
                SaveBmpBytes(file, bytes, TDurability::kRemadePage);
            },
            [this, &bitmap](int index, const std::string& file) { return WritePageBmp(index, file, bitmap); });
    });
}

rc TStiExporter::ExportPages(const TNameList& names, const std::string& extension, const TPageEncoder& encode,
                             const TPageSaver& save, const TPageExport& single) {
    const TNameIndex pages(sti_.Pages());  // each name found as IndexOfText finds it
    rc result = rc::kOk;
    if (names.Count() < kPipelinedPages) {
        for (int i = 0; i < names.Count(); ++i) {
            const int index = pages.IndexOfText(names[i]);
            result = index < 0 ? rc::kNoSuchPage : single(index, FileOf(names[i], extension));
        }
        return result;
    }
    // Many pages: encoded here while a second thread makes the files, in
    // the same order (a failure to write stops both, with the files before
    // it written, as one at a time would leave them). Pages pass in
    // batches, so that the threads seldom wait for each other. A page
    // written a row at a time (IsStreamedPage) is never held whole: once
    // the pages before it are written, it is written here.
    struct TEncoded {
        std::string file;
        std::vector<std::uint8_t> bytes;
    };
    using TBatch = std::vector<TEncoded>;
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<TBatch> queue;
    bool finished = false;
    bool writing = false;  // the writer holds a batch it took
    std::exception_ptr failure;
    auto write = [&] {
        for (;;) {
            TBatch batch;
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return !queue.empty() || finished; });
                if (queue.empty()) return;
                batch = std::move(queue.front());
                queue.pop_front();
                writing = true;
            }
            changed.notify_all();
            try {
                for (const TEncoded& page : batch) save(page.file, page.bytes);
            } catch (...) {
                std::lock_guard lock(mutex);
                failure = std::current_exception();
                queue.clear();
                finished = true;
                writing = false;
                changed.notify_all();
                return;
            }
            {
                std::lock_guard lock(mutex);
                writing = false;
            }
            changed.notify_all();
        }
    };
    TWorkPool::TJob writer;
    try {
        writer = TWorkPool::Shared().Start(write);
    } catch (const std::system_error&) {
        for (int i = 0; i < names.Count(); ++i) {  // no thread to be had: one at a time
            const int index = pages.IndexOfText(names[i]);
            result = index < 0 ? rc::kNoSuchPage : single(index, FileOf(names[i], extension));
        }
        return result;
    }
    // Hands a batch to the writer; false once writing has failed.
    auto send = [&](TBatch& batch) {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return queue.size() < kPipelineBatches || failure; });
        if (failure) return false;
        queue.push_back(std::move(batch));
        batch.clear();
        lock.unlock();
        changed.notify_all();
        return true;
    };
    // Waits until every batch handed over is written; false once writing
    // has failed.
    auto drain = [&] {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return (queue.empty() && !writing) || failure; });
        return !failure;
    };
    auto stop = [&] {
        {
            std::lock_guard lock(mutex);
            finished = true;
        }
        changed.notify_all();
        writer.Wait();
    };
    {
        // The writer is stopped on every way out of the loop.
        struct TStopper {
            decltype(stop)& run;
            ~TStopper() { run(); }
        } stopper{stop};
        TBatch batch;
        std::size_t batchBytes = 0;
        for (int i = 0; i < names.Count(); ++i) {
            const int index = pages.IndexOfText(names[i]);
            if (IsStreamedPage(sti_, index)) {
                if ((!batch.empty() && !send(batch)) || !drain()) break;
                batchBytes = 0;
                result = single(index, FileOf(names[i], extension));
                continue;
            }
            std::vector<std::uint8_t> bytes;
            result = index < 0 ? rc::kNoSuchPage : encode(index, bytes);
            if (result != rc::kOk) continue;
            batchBytes += bytes.size();
            batch.push_back({FileOf(names[i], extension), std::move(bytes)});
            if (batch.size() >= kPipelineBatch || batchBytes >= kPipelineBatchBytes) {
                if (!send(batch)) break;
                batchBytes = 0;
            }
        }
        if (!batch.empty()) send(batch);
    }
    if (failure) std::rethrow_exception(failure);
    return result;
}

TResult TStiExporter::ExtractPageBmp(int index, const std::string& file, TBitmap& bitmap) {
    return CaughtAtTheEdge([&] { return WritePageBmp(index, file, bitmap); });
}

rc TStiExporter::WritePageBmp(int index, const std::string& file, TBitmap& bitmap) {
    if (IsStreamedPage(sti_, index)) {
        // A large page is written a row at a time as its rows are decoded.
        const TStiRecord& page = *sti_.Page(index);
        stidecode::TPageRows rows(page.Data.data(), std::min<std::size_t>(page.DataLength, page.Data.size()),
                                  page.Width, page.Height);
        const TStiDecoder decoder(sti_);
        const std::uint32_t* colours = decoder.StoredColours();
        SaveBmpRows(
            file, page.Width, page.Height, [&](int y) { return rows.Bgr(y, colours); }, TDurability::kRemadePage);
        return rc::kOk;
    }
    const rc result = TStiDecoder(sti_).RenderPage(index, bitmap, 0, 0);
    if (result == rc::kOk) SaveBmpFile(file, bitmap, TDurability::kRemadePage);
    return result;
}

rc TStiExporter::List() {
    const std::string text = ListText();
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
    return rc::kOk;
}

std::string TStiExporter::ListText() const {
    const std::string rule = std::string(kRuleLength, '-') + "\n";
    std::string out = kHeading + rule;
    for (int i = 0; i < sti_.Pages().Count(); ++i) {
        if (sti_.IsTrueColor()) {
            AppendRow(out, sti_.Pages()[i], ListedSize(sti_.PictureWidth(), sti_.PictureHeight()), sti_.PictureWidth(),
                      sti_.PictureHeight(), 0, 0);
        } else {
            const TStiRecord& page = *sti_.Page(i);
            AppendRow(out, sti_.Pages()[i], ListedSize(page.Width, page.Height), page.Width, page.Height, page.OffsetX,
                      page.OffsetY);
            // A damaged page's row says so, and why.
            if (const std::string why = stidecode::PageDamage(page); !why.empty())
                out.insert(out.size() - 1, "damaged: " + why);
        }
    }
    return out + rule;
}

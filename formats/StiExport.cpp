// Export of STI pages to BMP files (and the writing of many pages, BMP or
// PNG, on two threads), and the table of pages.
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <exception>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#include "formats/Sti.h"
#include "formats/StiDecode.h"
#include "platform/Bmp.h"
#include "platform/Paths.h"
#include "platform/PlatformError.h"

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
// Pages of more pixels than this are written a row at a time (4096 x 4096,
// a 48 MB bitmap).
constexpr std::int64_t kStreamedPagePixels = std::int64_t(1) << 24;

// Three bytes a pixel and the BMP header, without row padding, in unsigned
// 32-bit arithmetic: negative sizes wrap around as they always have.
std::uint32_t ListedSize(std::int32_t width, std::int32_t height) {
    return static_cast<std::uint32_t>(width) * static_cast<std::uint32_t>(height) * kBytesPerPixel + kBmpHeaderSize;
}

void AppendRow(std::string& out, const std::string& name, std::uint32_t size, int width, int height, int dispX,
               int dispY) {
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

rc TSti::Extract(const TNameList& names) {
    // Each name is looked up as RenderPageByName would, through one index.
    TBitmap bitmap;
    return ExportPages(
        names, "",
        [this, &bitmap](int index, std::vector<std::uint8_t>& bytes) {
            const rc result = RenderPage(index, bitmap, 0, 0);
            if (result != rc::kOk) return result;
            try {
                bytes = EncodeBmp24(bitmap);
            } catch (const std::bad_alloc&) {
                throw EOutOfResources();
            }
            return rc::kOk;
        },
        [](const std::string& file, std::span<const std::uint8_t> bytes) {
            SaveBmpBytes(file, bytes, TDurability::kRemadePage);
        },
        [this, &bitmap](int index, const std::string& file) { return ExtractPageBmp(index, file, bitmap); });
}

rc TSti::ExportPages(const TNameList& names, const std::string& extension, const TPageEncoder& encode,
                       const TPageSaver& save, const TPageExport& single) {
    const TNameIndex pages(Pages);  // each name found as IndexOfText finds it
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
    // batches, so that the threads seldom wait for each other.
    struct TEncoded {
        std::string file;
        std::vector<std::uint8_t> bytes;
    };
    using TBatch = std::vector<TEncoded>;
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<TBatch> queue;
    bool finished = false;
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
            }
            changed.notify_all();
            try {
                for (const TEncoded& page : batch) save(page.file, page.bytes);
            } catch (...) {
                std::lock_guard lock(mutex);
                failure = std::current_exception();
                queue.clear();
                finished = true;
                changed.notify_all();
                return;
            }
        }
    };
    std::thread writer;
    try {
        writer = std::thread(write);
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
    auto stop = [&] {
        {
            std::lock_guard lock(mutex);
            finished = true;
        }
        changed.notify_all();
        writer.join();
    };
    try {
        TBatch batch;
        std::size_t batchBytes = 0;
        for (int i = 0; i < names.Count(); ++i) {
            const int index = pages.IndexOfText(names[i]);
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
    } catch (...) {
        stop();
        throw;
    }
    stop();
    if (failure) std::rethrow_exception(failure);
    return result;
}


rc TSti::ExtractPageBmp(int index, const std::string& file, TBitmap& bitmap) {
    if (!IsTrueColor() && index >= 0 && index < Pages.Count() &&
        std::int64_t(Page(index)->Width) * Page(index)->Height > kStreamedPagePixels) {
        // A large page is written a row at a time as its rows are decoded.
        const TStiRecord& page = *Page(index);
        stidecode::TPageRows rows(page.Data.data(), std::min<std::size_t>(page.DataLength, page.Data.size()),
                                  page.Width, page.Height);
        const std::uint32_t* colours = StoredColours();
        SaveBmpRows(
            file, page.Width, page.Height, [&](int y) { return rows.Bgr(y, colours); }, TDurability::kRemadePage);
        return rc::kOk;
    }
    const rc result = RenderPage(index, bitmap, 0, 0);
    if (result == rc::kOk) SaveBmpFile(file, bitmap, TDurability::kRemadePage);
    return result;
}

rc TSti::List() { return PrintListing(ListText()); }

std::string TSti::ListText() const {
    const std::string rule = std::string(kRuleLength, '-') + "\n";
    std::string out = kHeading + rule;
    for (int i = 0; i < Pages.Count(); ++i) {
        if (IsTrueColor()) {
            AppendRow(out, Pages[i], ListedSize(PictureWidth(), PictureHeight()), PictureWidth(), PictureHeight(), 0,
                      0);
        } else {
            const TStiRecord& page = *Page(i);
            AppendRow(out, Pages[i], ListedSize(page.Width, page.Height), page.Width, page.Height, page.OffsetX,
                      page.OffsetY);
            // A damaged page's row says so, and why.
            if (const std::string why = stidecode::PageDamage(page); !why.empty())
                out.insert(out.size() - 1, "damaged: " + why);
        }
    }
    return out + rule;
}

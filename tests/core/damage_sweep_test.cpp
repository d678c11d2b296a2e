// The damage sweep: each bundled sample and each real file beside the
// project (when present) is damaged at 1 % of its bytes, many times with
// fixed seeds, and each damaged copy goes through open, every page decoded,
// the sheet, the listing and extraction (the fuzz targets' harness, plus the
// export of pages to BMP files). Every run must end with a result code or a
// platform error: no crash, no sanitizer report, no hang.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "formats/Sti.h"
#include "formats/StiExporter.h"
#include "fuzz/Harness.h"
#include "platform/PlatformError.h"
#include "support/Fixtures.h"

namespace {

namespace fs = std::filesystem;
using fx::Bytes;

// Damaged copies per file: as many as fit in this many bytes of input, at
// least kMinRuns and at most kMaxRuns, so that the whole sweep stays well
// under a minute in the sanitizer build.
constexpr std::size_t kBytesPerFile = 2 << 20;
constexpr std::size_t kMinRuns = 4;
constexpr std::size_t kMaxRuns = 48;
constexpr int kExportedPages = 2;

// `bytes` with 1 % of them (at least one) set to random values, chosen by `seed`.
Bytes Damaged(Bytes bytes, unsigned seed) {
    std::mt19937 random(seed);
    const std::size_t count = std::max<std::size_t>(1, bytes.size() / 100);
    for (std::size_t i = 0; i < count && !bytes.empty(); ++i)
        bytes[random() % bytes.size()] = static_cast<std::uint8_t>(random());
    return bytes;
}

// The first pages of an STI written as BMP files into the current folder.
void ExportPages(const std::string& path) {
    TSti sti;
    try {
        if (sti.Open(path, 0) != rc::kOk) return;
        TNameList names;
        for (int i = 0; i < std::min(sti.Pages().Count(), kExportedPages); ++i) {
            const TStiRecord* page = sti.Page(i);
            if (!sti.IsTrueColor() && std::int64_t(int(page->Width)) * int(page->Height) > (1 << 20)) continue;
            names.Add(sti.Pages()[i]);
        }
        (void)TStiExporter(sti).Extract(names);
    } catch (const EPlatformError&) {
        // A platform error ends the operation as intended.
    }
}

std::vector<std::string> SweptFiles() {
    std::vector<std::string> files;
    for (const char* sample : {"tiles.sti", "picture16.sti"})
        files.push_back(std::string(VELMORA_SOURCE_DIR) + "/samples/" + sample);
    const std::string real = fx::RealDataDir();
    std::error_code ec;
    if (!real.empty())
        for (const auto& e : fs::directory_iterator(real, ec)) {
            const std::string ext = e.path().extension().string();
            if (ext == ".sti" || ext == ".slf") files.push_back(e.path().string());
        }
    std::sort(files.begin(), files.end());
    return files;
}

TEST(DamageSweep, EveryDamagedCopyEndsWithAResult) {
    const std::vector<std::string> files = SweptFiles();
    fx::TempDir out;
    std::size_t runs = 0;
    for (const std::string& file : files) {
        const Bytes original = fx::ReadFile(file);
        ASSERT_FALSE(original.empty()) << file;
        const bool library = fs::path(file).extension() == ".slf";
        const std::size_t copies = std::clamp<std::size_t>(kBytesPerFile / original.size(), kMinRuns, kMaxRuns);
        for (unsigned seed = 0; seed < copies; ++seed) {
            SCOPED_TRACE(file + " seed " + std::to_string(seed));
            const Bytes damaged = Damaged(original, seed);
            if (library) {
                fuzz::Slf(damaged);
            } else {
                fuzz::Sti(damaged);
                const std::string path = out / "damaged.sti";
                fx::WriteFile(path, damaged);
                fs::current_path(out.path());  // the pages land here; TempDir goes back
                ExportPages(path);
            }
            ++runs;
        }
    }
    EXPECT_GE(runs, 2 * kMinRuns);
    if (fx::RealDataDir().empty()) std::printf("(the real files are absent: only the samples were swept)\n");
}

}  // namespace

// The program's work pool: jobs that wait for each other all run, threads
// are reused within their lane, ForEach runs each index once with the
// caller among its threads, and the lanes keep what they promise. And the
// fast RGBA PNG, read back by libpng.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <barrier>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/Png.h"
#include "platform/PngFast.h"
#include "platform/WorkPool.h"
#include "support/PngFile.h"

namespace {

int OwnNice() { return getpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid))); }

// Four times as many jobs as cores, each waiting until all have started: a
// pool of a fixed number of threads would wait forever.
TEST(WorkPool, JobsThatWaitForEachOtherAllRun) {
    TWorkPool pool;
    const std::size_t jobs = std::size_t(TWorkPool::Cores()) * 4 + 1;
    std::barrier all(static_cast<std::ptrdiff_t>(jobs));
    std::atomic<std::size_t> passed{0};
    std::vector<TWorkPool::TJob> started;
    for (std::size_t i = 0; i < jobs; ++i)
        started.push_back(pool.Start([&] {
            all.arrive_and_wait();
            ++passed;
        }));
    for (TWorkPool::TJob& job : started) job.Wait();
    EXPECT_EQ(passed.load(), jobs);
    EXPECT_TRUE(started.front().Done());
}

TEST(WorkPool, ThreadsAreReusedWithinTheirLane) {
    TWorkPool pool;
    std::set<std::thread::id> seen;
    std::mutex mutex;
    for (int i = 0; i < 50; ++i) {
        pool.Start([&] {
                std::lock_guard lock(mutex);
                seen.insert(std::this_thread::get_id());
            })
            .Wait();
    }
    // A job's thread is idle again before its end is told: one thread.
    EXPECT_EQ(seen.size(), 1u);
    EXPECT_EQ(pool.Threads(), 1u);
    // Another lane never takes a normal thread.
    std::thread::id low;
    int lowNice = 0;
    pool.Start(
            [&] {
                low = std::this_thread::get_id();
                lowNice = OwnNice();
            },
            TWorkPool::TLane::kLowPriority)
        .Wait();
    EXPECT_EQ(seen.count(low), 0u);
    EXPECT_EQ(lowNice, std::min(OwnNice() + 5, 19));
    int normalNice = -100;
    pool.Start([&] { normalNice = OwnNice(); }).Wait();
    EXPECT_EQ(normalNice, OwnNice());
}

TEST(WorkPool, OwnFilesLaneKeepsItsDescriptorsToItself) {
    TWorkPool pool;
    // The lane's thread, made (with its table) before the file is opened here.
    std::thread::id first;
    pool.Start([&] { first = std::this_thread::get_id(); }, TWorkPool::TLane::kOwnFiles).Wait();
    const int here = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(here, 0);
    std::thread::id again;
    int seenThere = 0;
    pool.Start(
            [&] {
                again = std::this_thread::get_id();
                seenThere = ::fcntl(here, F_GETFD);
            },
            TWorkPool::TLane::kOwnFiles)
        .Wait();
    int seenNormal = -1;
    pool.Start([&] { seenNormal = ::fcntl(here, F_GETFD); }).Wait();
    ::close(here);
    EXPECT_EQ(again, first) << "the idle thread of the lane is taken";
    EXPECT_EQ(seenThere, -1);
    EXPECT_NE(seenNormal, -1);
}

TEST(WorkPool, ForEachRunsEveryIndexOnceOnAtMostItsWidth) {
    TWorkPool pool;
    struct TCase {
        const char* name;
        std::size_t count, width;
    };
    for (const TCase& c : {TCase{"none", 0, 4}, TCase{"one", 1, 4}, TCase{"narrow", 1000, 1}, TCase{"wide", 1000, 8},
                           TCase{"wider than the work", 3, 16}}) {
        std::vector<std::atomic<int>> runs(c.count);
        std::set<std::thread::id> threads;
        std::mutex mutex;
        std::atomic<bool> callerRan{false};
        const std::thread::id caller = std::this_thread::get_id();
        pool.ForEach(c.count, c.width, [&](std::size_t i) {
            ++runs[i];
            std::lock_guard lock(mutex);
            threads.insert(std::this_thread::get_id());
            if (std::this_thread::get_id() == caller) callerRan = true;
        });
        for (std::size_t i = 0; i < c.count; ++i) ASSERT_EQ(runs[i].load(), 1) << c.name << " index " << i;
        EXPECT_LE(threads.size(), std::max<std::size_t>(c.width, 1)) << c.name;
        // One thread wide: all of it here, none handed to the pool.
        if (c.width == 1 && c.count > 0) {
            EXPECT_TRUE(callerRan.load()) << c.name;
            EXPECT_EQ(threads.size(), 1u) << c.name;
        }
    }
}

TEST(WorkPool, ForEachRaisesTheFailureAfterEveryCallEnded) {
    TWorkPool pool;
    std::atomic<int> ran{0};
    EXPECT_THROW(pool.ForEach(200, 4,
                              [&](std::size_t i) {
                                  ++ran;
                                  if (i == 7) throw std::runtime_error("seven");
                              }),
                 std::runtime_error);
    EXPECT_EQ(ran.load(), 200) << "the other calls still run";
}

TEST(WorkPool, JobThatRaisesStillEnds) {
    TWorkPool pool;
    TWorkPool::TJob job = pool.Start([] { throw std::runtime_error("no"); });
    job.Wait();
    EXPECT_TRUE(job.Done());
    int after = 0;
    pool.Start([&] { after = 1; }).Wait();
    EXPECT_EQ(after, 1);
}

// Rows of another stride than the width's, and see-through pixels: libpng
// gives the same bytes back, and the text chunks are there as given.
TEST(PngFast, ReadBackAsWrittenWithItsTexts) {
    constexpr int kWidth = 5, kHeight = 3;
    constexpr std::size_t kStride = kWidth * 4 + 12;
    std::vector<std::uint8_t> rgba(kStride * kHeight, 0xEE);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            std::uint8_t* p = rgba.data() + kStride * std::size_t(y) + std::size_t(x) * 4;
            p[0] = std::uint8_t(x * 40);
            p[1] = std::uint8_t(y * 90);
            p[2] = std::uint8_t(x + y);
            p[3] = (x + y) % 2 ? 255 : 0;
        }
    const std::vector<std::uint8_t> file = EncodeRgbaPngFast(
        kWidth, kHeight, rgba.data(), kStride, {{"Thumb::URI", "file:///a%20b.sti"}, {"Thumb::Size", "42"}});
    ASSERT_FALSE(file.empty());
    const TPngImage png = DecodePng(file, "fast.png");
    ASSERT_EQ(png.Width, kWidth);
    ASSERT_EQ(png.Height, kHeight);
    ASSERT_FALSE(png.Indexed);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const std::uint8_t* p = rgba.data() + kStride * std::size_t(y) + std::size_t(x) * 4;
            const std::uint8_t* q = png.Bitmap.ScanLine(y) + x * 3;  // blue, green, red
            EXPECT_EQ(q[2], p[0]);
            EXPECT_EQ(q[1], p[1]);
            EXPECT_EQ(q[0], p[2]);
            EXPECT_EQ(png.Alpha[std::size_t(y * kWidth + x)], p[3]);
        }
    std::vector<std::string> texts;
    for (const fx::PngChunk& c : fx::ParsePngChunks(fx::Bytes(file.begin(), file.end()))) {
        EXPECT_FALSE(c.badCrc) << c.type;
        if (c.type == "tEXt") texts.emplace_back(c.data.begin(), c.data.end());
    }
    EXPECT_EQ(texts,
              (std::vector<std::string>{std::string("Thumb::URI\0file:///a%20b.sti", 28), std::string("Thumb::Size\0"
                                                                                                      "42",
                                                                                                      14)}));
    EXPECT_TRUE(EncodeRgbaPngFast(0, 3, rgba.data(), kStride, {}).empty());
}

}  // namespace

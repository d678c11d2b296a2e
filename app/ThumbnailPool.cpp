// The gallery's worker threads (ThumbnailPool.h). Written on the standard
// library's threads: QThreadPool has no way to replace its waiting work in a
// new order or to skip a key that is running.
#include "app/ThumbnailPool.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>

namespace {

// The workers yield to the thread that schedules them (the UI thread) when
// the cores are taken: a lower priority (a higher nice value) of their own.
constexpr int kWorkerNice = 5;

// How much of the queue a worker takes at a time: an even share of an
// eighth of it over the workers, at most 16 tasks, so the front keeps its
// order and a scroll still drops nearly all that waits.
constexpr std::size_t kBatchesPerWorker = 8;
constexpr std::size_t kMostInBatch = 16;

}  // namespace

TThumbnailPool::TThumbnailPool(int threads, std::size_t capacity) : capacity_(std::max<std::size_t>(capacity, 1)) {
    if (threads <= 0) threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    workers_ = static_cast<std::size_t>(threads);
    threads_.reserve(workers_);
    for (int i = 0; i < threads; ++i) threads_.emplace_back([this] { Work(); });
}

TThumbnailPool::~TThumbnailPool() { Stop(); }

void TThumbnailPool::Schedule(std::vector<TTask> tasks) {
    std::deque<TTask> dropped;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stopping_) return;
        dropped.swap(queue_);
        for (TTask& task : tasks) {
            if (queue_.size() >= capacity_) break;
            if (running_.count(task.key) || !task.run) continue;
            queue_.push_back(std::move(task));
        }
    }
    wake_.notify_all();
    idle_.notify_all();
    // The dropped tasks' inputs are freed here, outside the lock.
}

void TThumbnailPool::Stop() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        queue_.clear();
    }
    wake_.notify_all();
    for (std::thread& t : threads_)
        if (t.joinable()) t.join();
    threads_.clear();
    idle_.notify_all();
}

void TThumbnailPool::WaitIdle() {
    std::unique_lock<std::mutex> lock(mutex_);
    idle_.wait(lock, [this] { return queue_.empty() && running_.empty(); });
}

std::size_t TThumbnailPool::Waiting() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return queue_.size();
}

bool TThumbnailPool::Busy() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return !queue_.empty() || !running_.empty();
}

void TThumbnailPool::Work() {
    // On Linux a thread's own id names it alone; failing leaves it as it is.
    const int base = getpriority(PRIO_PROCESS, 0);
    (void)setpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)), std::min(base + kWorkerNice, 19));
    std::vector<TTask> batch;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (stopping_) return;
        // A thumbnail takes tens of microseconds: one task a turn of the lock
        // would make the lock the work. A worker takes its share of the
        // front instead, in order, and one task when little waits.
        const std::size_t share = queue_.size() / (kBatchesPerWorker * workers_);
        const std::size_t take = std::clamp<std::size_t>(share, 1, kMostInBatch);
        for (std::size_t i = 0; i < take && !queue_.empty(); ++i) {
            running_.insert(queue_.front().key);
            batch.push_back(std::move(queue_.front()));
            queue_.pop_front();
        }
        lock.unlock();
        for (TTask& task : batch) {
            try {
                task.run();
            } catch (...) {
                // A task reports its own failures; one that raises has nothing to hand back.
            }
            task.run = nullptr;  // its inputs go before the key is free again
        }
        lock.lock();
        for (const TTask& task : batch) running_.erase(task.key);
        batch.clear();
        if (queue_.empty() && running_.empty()) idle_.notify_all();
    }
}

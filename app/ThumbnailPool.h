// The gallery's workers: one thread per core taking tasks from one bounded
// queue. Schedule replaces the waiting tasks with a new list in the order
// they should run (the cells in view first), so work for cells scrolled
// away is dropped, never waited for; a task whose key is running already is
// not queued again. A task owns its inputs (it opens its own files) and
// hands its result back itself, e.g. as a queued call to the UI thread.
// Stop (and the destructor) drops what waits and joins the threads once the
// running tasks are done. The workers run at a lower priority than the
// process (nice + 5), so that the UI thread gets a core when all are busy.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <unordered_set>
#include <vector>

class TThumbnailPool {
public:
    static constexpr std::size_t kDefaultCapacity = 1024;

    struct TTask {
        int key = 0;                // which cell; one task of a key at a time
        std::function<void()> run;  // must not raise
    };

    // threads: 0 for one per core.
    explicit TThumbnailPool(int threads = 0, std::size_t capacity = kDefaultCapacity);
    ~TThumbnailPool();
    TThumbnailPool(const TThumbnailPool&) = delete;
    TThumbnailPool& operator=(const TThumbnailPool&) = delete;

    // The waiting tasks become `tasks`, first first, cut at the capacity.
    void Schedule(std::vector<TTask> tasks);
    // Drops the waiting tasks.
    void Cancel() { Schedule({}); }
    // Drops the waiting tasks, lets the running ones end and joins the
    // threads; the pool takes no more work.
    void Stop();
    // Waits until nothing waits or runs (for tests and benchmarks; the UI
    // thread never waits for the pool).
    void WaitIdle();

    int Threads() const { return static_cast<int>(threads_.size()); }
    std::size_t Capacity() const { return capacity_; }
    std::size_t Waiting() const;
    bool Busy() const;  // something waits or runs

private:
    void Work();
    const std::size_t capacity_;
    std::size_t workers_ = 1;  // set before the first thread starts
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<TTask> queue_;
    std::unordered_set<int> running_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

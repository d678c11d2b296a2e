// The gallery's workers: up to one a core, on the low-priority lane of the
// program's work pool (platform/WorkPool.h), taking tasks from one bounded
// list; a worker is started when work comes and ends when none is left. Schedule replaces the waiting tasks with a new list in the order
// they should run (the cells in view first), so work for cells scrolled
// away is dropped, never waited for; a task whose key is running already is
// not queued again. A task owns its inputs (it opens its own files) and
// hands its result back itself, e.g. as a queued call to the UI thread.
// Stop (and the destructor) drops what waits and joins the threads once the
// running tasks are done. The workers run at a lower priority than the
// process (nice + 5), so that the UI thread gets a core when all are busy.
// The list is cut at the capacity: Schedule says how many it took, and a
// caller with more to do schedules again as the list runs short.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class TThumbnailPool {
public:
    static constexpr std::size_t kDefaultCapacity = 1024;

    struct TTask {
        int key = 0;                // which cell; one task of a key at a time
        std::function<void()> run;  // must not raise
    };

    // threads: the most workers at once, 0 for one per core.
    explicit TThumbnailPool(int threads = 0, std::size_t capacity = kDefaultCapacity);
    ~TThumbnailPool();
    TThumbnailPool(const TThumbnailPool&) = delete;
    TThumbnailPool& operator=(const TThumbnailPool&) = delete;

    // The waiting tasks become `tasks`, first first, cut at the capacity;
    // gives how many of them were taken (or left out as running already).
    std::size_t Schedule(std::vector<TTask> tasks);
    // Drops the waiting tasks.
    void Cancel() { Schedule({}); }
    // Drops the waiting tasks, lets the running ones end and joins the
    // threads; the pool takes no more work.
    void Stop();
    // Waits until nothing waits or runs (for tests and benchmarks; the UI
    // thread never waits for the pool).
    void WaitIdle();

    int Threads() const { return static_cast<int>(workers_); }
    std::size_t Capacity() const { return capacity_; }
    std::size_t Waiting() const;
    bool Busy() const;  // something waits or runs

private:
    // One schedule's tasks. Workers claim them one at a time by counting
    // `next` up, without the pool's lock; a new schedule marks the list
    // dropped, and its unclaimed tasks never run.
    struct TList {
        std::vector<TTask> tasks;
        alignas(64) std::atomic<std::size_t> next{0};
        std::atomic<bool> dropped{false};
        std::size_t Left() const;
    };
    // What a worker runs: kIdle, or kRunning with the task's key in the low
    // 32 bits, and kSeen added once a schedule has counted the key as
    // running (and so left it out of its list).
    struct alignas(64) TSlot {
        std::atomic<std::uint64_t> state{0};
    };
    static constexpr std::uint64_t kIdle = 0;
    static constexpr std::uint64_t kRunning = std::uint64_t(1) << 32;
    static constexpr std::uint64_t kSeen = std::uint64_t(1) << 33;

    void Work(std::size_t slot);
    std::size_t WaitingLocked() const;
    // Marks idle slots busy for the workers the current list wants; the
    // caller starts them (off the lock).
    std::vector<std::size_t> WorkersWantedLocked();
    void StartWorkers(const std::vector<std::size_t>& slots);

    const std::size_t capacity_;
    std::size_t workers_ = 0;
    mutable std::mutex mutex_;
    std::condition_variable idle_;
    std::shared_ptr<TList> list_;  // the current schedule, under mutex_
    int inList_ = 0;               // workers taking from a list, under mutex_
    int started_ = 0;              // workers started and not ended, under mutex_
    bool stopping_ = false;
    std::unique_ptr<TSlot[]> slots_;
    std::vector<char> working_;  // a worker holds the slot, under mutex_
};

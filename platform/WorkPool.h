// The program's one pool of threads: every piece of work that runs beside
// the calling thread (the gallery's thumbnails, export's writer and its
// workers, a sheet's bands, a large PNG's deflate stripes, diff's and
// check's files) runs on a thread of TWorkPool::Shared(), and no other
// place starts a thread.
//
// Written by hand on the standard library's threads, because the pools at
// hand (Boost.Asio's thread_pool, oneTBB's arenas) have a fixed number of
// threads: a job that waits for another job (export's writer waits for the
// batches its caller encodes; check's folder listers wait for each other)
// then waits forever once every thread waits. Here a job always gets a
// thread at once: an idle one when there is one, else a new one, so the
// pool holds no more threads than were ever busy at one time. Threads that
// end a job go idle for the next one; beyond kMostIdle idle threads a
// thread ends instead.
//
// A thread's lane is what it was made for, and it stays so (neither can be
// undone on Linux without privileges):
//   kNormal       the process's own priority and descriptor table;
//   kLowPriority  nice + 5, so that the thread that schedules (the UI
//                 thread) gets a core when every core is busy;
//   kOwnFiles     a descriptor table of its own (unshare(CLONE_FILES)):
//                 opening and closing thousands of files on many threads
//                 otherwise waits on the lock of the process's one table.
//                 A job there must close every file it opens before it ends
//                 and hand no descriptor to another thread.
//
// Start raises std::system_error when the system gives no thread (as
// std::thread does); ForEach then runs the rest on the calling thread.
// A job must not raise: Start's job is run under a catch-all, and ForEach
// raises the first exception of its calls again on the calling thread.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class TWorkPool {
public:
    enum class TLane { kNormal, kLowPriority, kOwnFiles };
    static constexpr std::size_t kMostIdle = 64;

    // A started job: Wait returns once it has run.
    class TJob {
    public:
        TJob() = default;
        void Wait();
        bool Done() const;
        bool Valid() const { return state_ != nullptr; }

    private:
        friend class TWorkPool;
        struct TState {
            mutable std::mutex mutex;
            std::condition_variable ended;
            bool done = false;
        };
        std::shared_ptr<TState> state_;
    };

    // The process's pool (it lives to the process's end).
    static TWorkPool& Shared();
    // The cores the system reports (at least 1), asked once.
    static unsigned Cores();

    TWorkPool();
    ~TWorkPool();  // joins the idle threads; every job must have been waited for
    TWorkPool(const TWorkPool&) = delete;
    TWorkPool& operator=(const TWorkPool&) = delete;

    // Runs `job` at once on a thread of `lane`.
    TJob Start(std::function<void()> job, TLane lane = TLane::kNormal);
    // Calls work(i) for every i in [0, count) on at most `width` threads,
    // the calling thread among them, and returns when every call has ended.
    void ForEach(std::size_t count, std::size_t width, const std::function<void(std::size_t)>& work);

    std::size_t Threads() const;  // the threads the pool holds
    std::size_t Idle() const;     // of them, those waiting for a job

private:
    struct TThread;
    void Run(TThread* self);

    mutable std::mutex mutex_;
    bool stopping_ = false;
    std::vector<std::unique_ptr<TThread>> threads_;  // under mutex_
    std::vector<std::thread> ended_;                 // threads that ended, to be joined
};

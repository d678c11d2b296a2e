// The program's pool of threads (WorkPool.h).
#include "platform/WorkPool.h"

#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <exception>

namespace {

// The low lane's threads yield to the rest of the process when the cores
// are taken: a higher nice value of their own.
constexpr int kLowPriorityNice = 5;

void EnterLane(TWorkPool::TLane lane) {
    if (lane == TWorkPool::TLane::kLowPriority) {
        // On Linux a thread's own id names it alone; failing leaves it as it is.
        const int base = getpriority(PRIO_PROCESS, 0);
        (void)setpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)),
                          std::min(base + kLowPriorityNice, 19));
    } else if (lane == TWorkPool::TLane::kOwnFiles) {
        // A table the call cannot unshare leaves the shared one.
        (void)unshare(CLONE_FILES);
    }
}

}  // namespace

struct TWorkPool::TThread {
    TLane lane = TLane::kNormal;
    std::condition_variable wake;
    std::function<void()> job;            // under the pool's mutex
    std::shared_ptr<TJob::TState> state;  // the job's, under the pool's mutex
    bool idle = false;
    std::thread thread;
};

void TWorkPool::TJob::Wait() {
    if (!state_) return;
    std::unique_lock lock(state_->mutex);
    state_->ended.wait(lock, [this] { return state_->done; });
}

bool TWorkPool::TJob::Done() const {
    if (!state_) return true;
    std::lock_guard lock(state_->mutex);
    return state_->done;
}

TWorkPool& TWorkPool::Shared() {
    // Never destroyed: the process's end waits for no thread (one may run a
    // job when exit is called).
    static TWorkPool* const pool = new TWorkPool();
    return *pool;
}

unsigned TWorkPool::Cores() {
    // Asked once: the system reads a file to answer.
    static const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    return cores;
}

TWorkPool::TWorkPool() = default;

TWorkPool::~TWorkPool() {
    std::vector<std::thread> joining;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        for (auto& t : threads_) t->wake.notify_all();
        for (auto& t : threads_) joining.push_back(std::move(t->thread));
        for (std::thread& t : ended_) joining.push_back(std::move(t));
        ended_.clear();
    }
    for (std::thread& t : joining)
        if (t.joinable()) t.join();
}

TWorkPool::TJob TWorkPool::Start(std::function<void()> job, TLane lane) {
    TJob started;
    started.state_ = std::make_shared<TJob::TState>();
    std::vector<std::thread> finished;
    {
        std::lock_guard lock(mutex_);
        finished.swap(ended_);
        for (auto& t : threads_)
            if (t->idle && t->lane == lane) {
                t->idle = false;
                t->job = std::move(job);
                t->state = started.state_;
                t->wake.notify_one();
                job = nullptr;
                break;
            }
        if (job) {
            auto made = std::make_unique<TThread>();
            made->lane = lane;
            made->job = std::move(job);
            made->state = started.state_;
            TThread* self = made.get();
            threads_.push_back(std::move(made));
            try {
                self->thread = std::thread([this, self] { Run(self); });
            } catch (...) {
                threads_.pop_back();
                throw;
            }
        }
    }
    // Threads that ended are joined here, off the pool's lock (each has
    // left its loop already).
    for (std::thread& t : finished) t.join();
    return started;
}

void TWorkPool::Run(TThread* self) {
    EnterLane(self->lane);
    std::unique_lock lock(mutex_);
    for (;;) {
        self->wake.wait(lock, [&] { return self->job != nullptr || stopping_; });
        if (!self->job) return;  // stopping
        std::function<void()> job = std::move(self->job);
        self->job = nullptr;
        const std::shared_ptr<TJob::TState> state = std::move(self->state);
        lock.unlock();
        try {
            job();
        } catch (...) {
            // A job reports its own failures; one that raises has nothing to hand back.
        }
        job = nullptr;  // its captures go before its end is told
        lock.lock();
        // The thread is idle (or gone) before the job's end is told, so that
        // a job started after a Wait finds it.
        const std::size_t idle = static_cast<std::size_t>(std::count_if(
            threads_.begin(), threads_.end(), [&](const auto& t) { return t->idle && t->lane == self->lane; }));
        const bool end = stopping_ || idle >= kMostIdle;
        if (end && !stopping_) {
            // Enough wait already: this thread ends, joined by a later Start
            // or by the pool's end.
            const auto mine =
                std::find_if(threads_.begin(), threads_.end(), [&](const auto& t) { return t.get() == self; });
            ended_.push_back(std::move(self->thread));
            threads_.erase(mine);  // `self` is gone from here on
        } else if (!end) {
            self->idle = true;
        }
        lock.unlock();
        {
            std::lock_guard ended(state->mutex);
            state->done = true;
        }
        state->ended.notify_all();
        if (end) return;
        lock.lock();
    }
}

void TWorkPool::ForEach(std::size_t count, std::size_t width, const std::function<void(std::size_t)>& work) {
    width = std::min(width, count);
    if (width <= 1) {
        for (std::size_t i = 0; i < count; ++i) work(i);
        return;
    }
    std::atomic<std::size_t> next{0};
    std::mutex failedMutex;
    std::exception_ptr failed;
    const auto loop = [&] {
        for (std::size_t i; (i = next.fetch_add(1)) < count;) {
            try {
                work(i);
            } catch (...) {
                std::lock_guard lock(failedMutex);
                if (!failed) failed = std::current_exception();
            }
        }
    };
    std::vector<TJob> helpers;
    helpers.reserve(width - 1);
    try {
        for (std::size_t t = 1; t < width; ++t) helpers.push_back(Start(loop));
    } catch (const std::system_error&) {
        // No more threads to be had: the rest on this one.
    }
    loop();
    for (TJob& job : helpers) job.Wait();
    if (failed) std::rethrow_exception(failed);
}

std::size_t TWorkPool::Threads() const {
    std::lock_guard lock(mutex_);
    return threads_.size();
}

std::size_t TWorkPool::Idle() const {
    std::lock_guard lock(mutex_);
    return static_cast<std::size_t>(
        std::count_if(threads_.begin(), threads_.end(), [](const auto& t) { return t->idle; }));
}

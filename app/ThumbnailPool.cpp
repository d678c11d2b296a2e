// The gallery's workers (ThumbnailPool.h), on the program's work pool. The
// list is the pool's own: the work pool runs jobs, and has no way to replace
// its waiting work in a new order or to skip a key that is running.
//
// A thumbnail takes a few microseconds to tens of them, so the workers never
// take the lock for a task: they count a schedule's list off with one atomic
// counter, and take the lock only to pick up a new list or to end.
//
// One task of a key at a time: a worker publishes the key it claimed in its
// slot, then checks whether its list was dropped; a schedule marks the old
// list dropped, then reads every slot. Both are sequentially consistent, so
// at least one side sees the other. When the worker sees the drop it takes
// its claim back by a compare-and-swap of its slot to idle, which fails only
// if the schedule has marked the slot seen (and left the key out of its new
// list); then the worker runs the task after all. So a claimed task either
// runs once or is in the new list, never both and never neither.
#include "app/ThumbnailPool.h"

#include <algorithm>
#include <system_error>
#include <unordered_set>

#include "platform/WorkPool.h"

std::size_t TThumbnailPool::TList::Left() const {
    if (dropped.load()) return 0;
    const std::size_t claimed = next.load();
    return claimed < tasks.size() ? tasks.size() - claimed : 0;
}

TThumbnailPool::TThumbnailPool(int threads, std::size_t capacity) : capacity_(std::max<std::size_t>(capacity, 1)) {
    workers_ = threads > 0 ? std::size_t(threads) : std::size_t(TWorkPool::Cores());
    slots_ = std::make_unique<TSlot[]>(workers_);
    working_.assign(workers_, 0);
}

TThumbnailPool::~TThumbnailPool() { Stop(); }

std::vector<std::size_t> TThumbnailPool::WorkersWantedLocked() {
    std::vector<std::size_t> wanted;
    std::size_t left = WaitingLocked();
    std::size_t busy = std::size_t(std::count(working_.begin(), working_.end(), 1));
    for (std::size_t i = 0; i < workers_ && busy < std::min(left, workers_); ++i)
        if (!working_[i]) {
            working_[i] = 1;
            ++started_;
            ++busy;
            wanted.push_back(i);
        }
    return wanted;
}

void TThumbnailPool::StartWorkers(const std::vector<std::size_t>& slots) {
    for (std::size_t slot : slots) {
        try {
            TWorkPool::Shared().Start([this, slot] { Work(slot); }, TWorkPool::TLane::kLowPriority);
        } catch (const std::system_error&) {
            // No thread to be had: the slot waits for the next schedule.
            std::lock_guard<std::mutex> lock(mutex_);
            working_[slot] = 0;
            --started_;
            idle_.notify_all();
        }
    }
}

std::size_t TThumbnailPool::Schedule(std::vector<TTask> tasks) {
    std::shared_ptr<TList> dropped;
    std::vector<std::size_t> start;
    std::size_t taken = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stopping_) return 0;
        dropped = std::move(list_);
        if (dropped) dropped->dropped.store(true);
        std::unordered_set<int> running;
        for (std::size_t i = 0; i < workers_; ++i) {
            std::atomic<std::uint64_t>& state = slots_[i].state;
            std::uint64_t now = state.load();
            // A worker may take its claim back (to idle) meanwhile; then its
            // key is not running and may go in the new list.
            while ((now & kRunning) && !(now & kSeen) && !state.compare_exchange_weak(now, now | kSeen)) {}
            if (now & kRunning) running.insert(static_cast<int>(static_cast<std::uint32_t>(now)));
        }
        auto list = std::make_shared<TList>();
        list->tasks.reserve(std::min(tasks.size(), capacity_));
        for (TTask& task : tasks) {
            if (list->tasks.size() >= capacity_) break;
            ++taken;
            if (running.count(task.key) || !task.run) continue;
            list->tasks.push_back(std::move(task));
        }
        if (!list->tasks.empty()) list_ = std::move(list);
        start = WorkersWantedLocked();
    }
    idle_.notify_all();
    StartWorkers(start);
    // The dropped tasks' inputs are freed with the last hold of their list:
    // here, or in a worker that was still counting it off.
    return taken;
}

void TThumbnailPool::Stop() {
    std::shared_ptr<TList> dropped;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        stopping_ = true;
        dropped = std::move(list_);
        if (dropped) dropped->dropped.store(true);
        // The workers hold this pool: they end before it may go.
        idle_.wait(lock, [this] { return started_ == 0; });
    }
    idle_.notify_all();
}

std::size_t TThumbnailPool::WaitingLocked() const { return list_ ? list_->Left() : 0; }

void TThumbnailPool::WaitIdle() {
    std::unique_lock<std::mutex> lock(mutex_);
    idle_.wait(lock, [this] { return (WaitingLocked() == 0 || started_ == 0) && inList_ == 0; });
}

std::size_t TThumbnailPool::Waiting() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return WaitingLocked();
}

bool TThumbnailPool::Busy() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return (WaitingLocked() != 0 && started_ != 0) || inList_ != 0;
}

void TThumbnailPool::Work(std::size_t index) {
    TSlot& slot = slots_[index];
    for (;;) {
        std::shared_ptr<TList> list;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (stopping_ || WaitingLocked() == 0) {
                working_[index] = 0;
                --started_;
                idle_.notify_all();
                return;
            }
            list = list_;
            ++inList_;
        }
        for (;;) {
            const std::size_t i = list->next.fetch_add(1);
            if (i >= list->tasks.size()) break;
            TTask& task = list->tasks[i];
            const std::uint64_t mine = kRunning | static_cast<std::uint32_t>(task.key);
            slot.state.store(mine);
            if (list->dropped.load()) {
                std::uint64_t expected = mine;
                if (slot.state.compare_exchange_strong(expected, kIdle)) break;  // taken back: not run
                // A schedule counted it as running: it runs here.
            }
            try {
                task.run();
            } catch (...) {
                // A task reports its own failures; one that raises has nothing to hand back.
            }
            task.run = nullptr;  // its inputs go before the key is free again
            slot.state.store(kIdle);
            if (list->dropped.load()) break;
        }
        list.reset();
        std::lock_guard<std::mutex> lock(mutex_);
        --inList_;
        if (inList_ == 0 && WaitingLocked() == 0) idle_.notify_all();
    }
}

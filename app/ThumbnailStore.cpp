// The gallery's least-recently-used store of thumbnails (ThumbnailStore.h).
#include "app/ThumbnailStore.h"

const QImage* TThumbnailStore::Find(int key) {
    const auto found = index_.find(key);
    if (found == index_.end()) return nullptr;
    // splice relinks the node without copying it, so the iterators in index_ stay valid.
    order_.splice(order_.begin(), order_, found->second);
    return &found->second->image;
}

void TThumbnailStore::Put(int key, QImage image) {
    // The old picture goes first, so a replacement larger than the budget leaves the key absent.
    if (const auto found = index_.find(key); found != index_.end()) Drop(found->second);
    const std::size_t cost = Cost(image);
    if (cost > budget_) return;
    while (held_ + cost > budget_ && !order_.empty()) Drop(std::prev(order_.end()));
    order_.push_front({key, std::move(image)});
    index_[key] = order_.begin();
    held_ += cost;
}

void TThumbnailStore::Clear() {
    order_.clear();
    index_.clear();
    held_ = 0;
}

void TThumbnailStore::Drop(std::list<TSlot>::iterator slot) {
    // The cost and the key are read from the slot, so erasing the node comes last.
    held_ -= Cost(slot->image);
    index_.erase(slot->key);
    order_.erase(slot);
}

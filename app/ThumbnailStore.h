// The gallery's thumbnails in memory: a least-recently-used store with a
// fixed budget of bytes. Putting a picture beyond the budget drops the
// pictures used longest ago until it fits, so memory stays bounded however
// many items there are; a dropped picture is made again when it is asked
// for. Used by the UI thread alone.
#pragma once

#include <QImage>
#include <cstddef>
#include <list>
#include <unordered_map>

class TThumbnailStore {
public:
    static constexpr std::size_t kDefaultBudget = std::size_t(64) << 20;

    explicit TThumbnailStore(std::size_t budget = kDefaultBudget) : budget_(budget) {}

    // The picture of `key`, now the most recently used; nullptr when absent.
    const QImage* Find(int key);
    bool Has(int key) const { return index_.count(key) != 0; }
    // Keeps the picture under `key` (replacing one there), then drops the
    // least recently used until the budget holds. A picture larger than the
    // whole budget is not kept.
    void Put(int key, QImage image);
    void Clear();

    std::size_t Budget() const { return budget_; }
    std::size_t Held() const { return held_; }  // bytes of the pictures kept
    std::size_t Count() const { return index_.size(); }
    // The bytes a picture counts for.
    static std::size_t Cost(const QImage& image) { return static_cast<std::size_t>(image.sizeInBytes()); }

private:
    struct TSlot {
        int key;
        QImage image;
    };
    void Drop(std::list<TSlot>::iterator slot);
    std::size_t budget_;
    std::size_t held_ = 0;
    std::list<TSlot> order_;  // most recently used first
    std::unordered_map<int, std::list<TSlot>::iterator> index_;
};

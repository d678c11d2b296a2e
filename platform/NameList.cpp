/*
 * Keeps texts and object pointers in one vector and, in a parallel one, a marker per item that
 * tells whether its text is still to be made. Reads that keep the text go through Name, which
 * calls the matching namer and clears the marker, so even const calls can change the stored items.
 * Both vectors must grow, shrink and shift together. The index class hashes a finished list into
 * an open-addressed table that answers the same look-up with fewer comparisons.
 */
#include "platform/NameList.h"

#include "platform/PlatformError.h"
#include "platform/Text.h"

TNameList::TNameList(std::initializer_list<std::string> names) {
    items_.reserve(names.size());
    for (const std::string& name : names) items_.emplace_back(name, nullptr);
    unnamed_.assign(items_.size(), 0);
}

TNameList::TNameList(const TNameList& other) { *this = other; }

TNameList& TNameList::operator=(const TNameList& other) {
    if (this == &other) return *this;
    // The copy holds every text: it must not depend on the other's namer
    // or on objects it may outlive.
    for (std::size_t i = 0; i < other.items_.size(); ++i) other.Name(i);
    items_ = other.items_;
    unnamed_.assign(items_.size(), 0);
    namer_ = nullptr;
    keyNamer_ = nullptr;
    return *this;
}

// An item with an object goes to namer_, one without to keyNamer_ with its marker less one: key 0
// is held as 1, so that 0 can mean done. The marker is cleared last, so an item whose namer throws
// stays pending.
void TNameList::Name(std::size_t index) const {
    if (!unnamed_[index]) return;
    std::string text;
    if (items_[index].second)
        namer_(*items_[index].second, text);
    else
        keyNamer_(unnamed_[index] - 1, text);
    items_[index].first = std::move(text);
    unnamed_[index] = 0;
}

void TNameList::SetNamer(TNamer namer) {
    // Items do not record their namer, so pending texts must be made before it is replaced.
    for (std::size_t i = 0; i < items_.size(); ++i) Name(i);
    namer_ = std::move(namer);
}

void TNameList::SetKeyNamer(TKeyNamer namer) {
    for (std::size_t i = 0; i < items_.size(); ++i) Name(i);
    keyNamer_ = std::move(namer);
}

void TNameList::AppendText(int index, std::string& out) const {
    // A negative index becomes a huge unsigned value in Check, so it is refused too.
    Check(index);
    const std::size_t i = static_cast<std::size_t>(index);
    if (unnamed_[i] && items_[i].second)
        namer_(*items_[i].second, out);
    else if (unnamed_[i])
        keyNamer_(unnamed_[i] - 1, out);
    else
        out += items_[i].first;
}

void TNameList::Clear() {
    items_.clear();
    unnamed_.clear();
    namer_ = nullptr;
    keyNamer_ = nullptr;
}

void TNameList::OutOfBounds(int index) {
    throw EPlatformError("List index out of bounds (" + std::to_string(index) + ")");
}

const std::string& TNameList::Strings(int index) const {
    Check(index);
    Name(static_cast<std::size_t>(index));
    return items_[static_cast<std::size_t>(index)].first;
}

void TNameList::SetString(int index, std::string text) {
    Check(index);
    items_[static_cast<std::size_t>(index)].first = std::move(text);
    // With the marker left set, the next read would overwrite the new text with the namer's.
    unnamed_[static_cast<std::size_t>(index)] = 0;
}

void TNameList::SetObject(int index, TObject* object) {
    Check(index);
    Name(static_cast<std::size_t>(index));  // the text stays that of the old object
    items_[static_cast<std::size_t>(index)].second = object;
}

int TNameList::Add(std::string text, TObject* object) {
    items_.emplace_back(std::move(text), object);
    unnamed_.push_back(0);
    return Count() - 1;
}

void TNameList::Insert(int index, std::string text, TObject* object) {
    // Inserting at Count() appends.
    if (index < 0 || index > Count()) throw EPlatformError("List index out of bounds (" + std::to_string(index) + ")");
    items_.insert(items_.begin() + index, {std::move(text), object});
    unnamed_.insert(unnamed_.begin() + index, std::uint32_t{0});
}

void TNameList::Delete(int index) {
    Check(index);
    items_.erase(items_.begin() + index);
    unnamed_.erase(unnamed_.begin() + index);
}

int TNameList::IndexOfText(std::string_view text) const {
    for (std::size_t i = 0; i < items_.size(); ++i) {
        Name(i);
        if (SameText(items_[i].first, text)) return static_cast<int>(i);
    }
    return -1;
}

namespace {

// FNV-1a of the text with ASCII letters lowered, as SameText compares.
std::uint32_t FoldedHash(std::string_view text) {
    std::uint32_t h = 2166136261u;
    for (unsigned char c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c + ('a' - 'A'));
        h = (h ^ c) * 16777619u;
    }
    return h;
}

}  // namespace

TNameIndex::TNameIndex(const TNameList& list) : list_(list) {
    // The size is a power of two, so that & mask_ wraps a slot number, and at least twice the
    // count: 20 names give 64 slots. At least half the slots thus stay free, which ends every
    // probe.
    std::size_t size = 16;
    while (size < 2 * static_cast<std::size_t>(list.Count())) size *= 2;
    slots_.assign(size, 0);
    hashes_.assign(size, 0);
    mask_ = size - 1;
    for (int i = 0; i < list.Count(); ++i) {
        const std::string& text = list.Strings(i);
        const std::uint32_t h = FoldedHash(text);
        std::size_t s = h & mask_;
        bool known = false;
        for (; slots_[s] != 0; s = (s + 1) & mask_) {
            if (hashes_[s] == h && SameText(list.Strings(slots_[s] - 1), text)) {
                known = true;  // the first of equal texts is the one found
                break;
            }
        }
        if (known) continue;
        slots_[s] = i + 1;
        hashes_[s] = h;
    }
}

int TNameIndex::IndexOfText(std::string_view text) const {
    const std::uint32_t h = FoldedHash(text);
    // A free slot ends the search: entries are never removed, so a text that was entered lies
    // before the first gap.
    for (std::size_t s = h & mask_; slots_[s] != 0; s = (s + 1) & mask_)
        if (hashes_[s] == h && SameText(list_.Strings(slots_[s] - 1), text)) return slots_[s] - 1;
    return -1;
}

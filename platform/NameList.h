// The name list: an ordered, unsorted list of texts, duplicates allowed, each
// text carrying an optional object pointer. The list never owns its objects;
// whoever puts them there frees them.
//
// Texts can be made when first asked for: an item added with AddNamed gets
// its text from the list's namer, called with the item's object the first
// time the text is read (and kept from then on), an item added with
// AddKeyed from the key namer, called with the item's key; AppendText reads a text
// without keeping it. A list of thousands of entries thus costs no string per
// entry until its names are used. A copy of a list holds every text made.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Base of every record that can ride along with a name in a TNameList.
class TObject {
public:
    virtual ~TObject() = default;
};

class TNameList {
public:
    // Appends the text of an item added with AddNamed, from its object.
    using TNamer = std::function<void(const TObject& object, std::string& out)>;
    // Appends the text of an item added with AddKeyed, from its key.
    using TKeyNamer = std::function<void(std::uint32_t key, std::string& out)>;

    TNameList() = default;
    TNameList(std::initializer_list<std::string> names);
    TNameList(const TNameList& other);
    TNameList& operator=(const TNameList& other);
    TNameList(TNameList&&) = default;
    TNameList& operator=(TNameList&&) = default;

    int Count() const { return static_cast<int>(items_.size()); }
    bool Empty() const { return items_.empty(); }

    // Index access; an index outside the list raises EPlatformError
    // ("List index out of bounds (%d)").
    const std::string& Strings(int index) const;
    const std::string& operator[](int index) const { return Strings(index); }
    void SetString(int index, std::string text);
    TObject* Objects(int index) const {
        Check(index);
        return items_[static_cast<std::size_t>(index)].second;
    }
    void SetObject(int index, TObject* object);
    // Calls f(object) for the object of every item, in order.
    template <class F>
    void ForEachObject(F&& f) const {
        for (const auto& item : items_) f(item.second);
    }

    // Appends and returns the new index.
    int Add(std::string text, TObject* object = nullptr);
    void Insert(int index, std::string text, TObject* object = nullptr);
    void Delete(int index);
    // Empties the list and forgets its namer.
    void Clear();
    void Reserve(std::size_t n) {
        items_.reserve(n);
        unnamed_.reserve(n);
    }

    // The namer of the items added with AddNamed (the key namer: AddKeyed)
    // from now on; items still to be named get their texts from the namer
    // they were added under first.
    void SetNamer(TNamer namer);
    void SetKeyNamer(TKeyNamer namer);
    // Appends `count` items without objects whose texts the key namer makes
    // from the keys 0 .. count - 1 when first asked.
    void AddKeyed(std::uint32_t count) {
        items_.resize(items_.size() + count);
        unnamed_.reserve(unnamed_.size() + count);
        for (std::uint32_t key = 0; key < count; ++key) unnamed_.push_back(key + 1);
    }
    // Appends an item whose text the namer makes from `object` (not null)
    // when first asked; returns the new index.
    int AddNamed(TObject* object) {
        items_.emplace_back(std::string(), object);
        unnamed_.push_back(1);
        return Count() - 1;
    }
    // AddNamed of every object of `objects`, in order.
    template <class T>
    void AddNamedEach(std::span<T> objects) {
        items_.reserve(items_.size() + objects.size());
        for (T& object : objects) items_.emplace_back(std::string(), &object);
        unnamed_.resize(items_.size(), 1);
    }
    // Appends the text of item `index` to `out`; a text not made yet is made
    // for this call only.
    void AppendText(int index, std::string& out) const;

    // First index whose text equals `text` ignoring letter case, or -1.
    int IndexOfText(std::string_view text) const;

private:
    void Check(int index) const {
        if (static_cast<std::size_t>(index) >= items_.size()) OutOfBounds(index);
    }
    [[noreturn]] static void OutOfBounds(int index);
    // Makes the text of item `index` if it is still to be made.
    void Name(std::size_t index) const;
    mutable std::vector<std::pair<std::string, TObject*>> items_;
    // Per item: not 0 while its text is still to be made (an item without
    // an object: its key + 1).
    mutable std::vector<std::uint32_t> unnamed_;
    TNamer namer_;
    TKeyNamer keyNamer_;
};

// The texts of a name list by their hash, ignoring letter case as
// IndexOfText does: built once in linear time, each look-up then takes
// constant time where IndexOfText compares with every text before the one
// found. Holds indices only; valid while the list is unchanged.
class TNameIndex {
public:
    explicit TNameIndex(const TNameList& list);
    // The same as list.IndexOfText(text): the first index of the text, or -1.
    int IndexOfText(std::string_view text) const;

private:
    const TNameList& list_;
    std::vector<int> slots_;  // list index + 1; 0 is a free slot
    std::vector<std::uint32_t> hashes_;
    std::size_t mask_ = 0;
};

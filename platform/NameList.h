// The name list: an ordered, unsorted list of texts, duplicates allowed, each
// text carrying an optional object pointer. The list never owns its objects;
// whoever puts them there frees them.
#pragma once

#include <cstdint>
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
    TNameList() = default;
    TNameList(std::initializer_list<std::string> names);

    int Count() const { return static_cast<int>(items_.size()); }
    bool Empty() const { return items_.empty(); }

    // Index access; an index outside the list raises EPlatformError
    // ("List index out of bounds (%d)").
    const std::string& Strings(int index) const;
    const std::string& operator[](int index) const { return Strings(index); }
    void SetString(int index, std::string text);
    TObject* Objects(int index) const;
    void SetObject(int index, TObject* object);

    // Appends and returns the new index.
    int Add(std::string text, TObject* object = nullptr);
    void Insert(int index, std::string text, TObject* object = nullptr);
    void Delete(int index);
    void Clear() { items_.clear(); }
    void Reserve(std::size_t n) { items_.reserve(n); }

    // First index whose text equals `text` ignoring letter case, or -1.
    int IndexOfText(std::string_view text) const;

private:
    void Check(int index) const;
    std::vector<std::pair<std::string, TObject*>> items_;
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

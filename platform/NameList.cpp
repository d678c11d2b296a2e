#include "platform/NameList.h"

#include "platform/PlatformError.h"
#include "platform/Text.h"

TNameList::TNameList(std::initializer_list<std::string> names) {
    items_.reserve(names.size());
    for (const std::string& name : names) items_.emplace_back(name, nullptr);
}

void TNameList::Check(int index) const {
    if (index < 0 || index >= Count()) throw EPlatformError("List index out of bounds (" + std::to_string(index) + ")");
}

const std::string& TNameList::Strings(int index) const {
    Check(index);
    return items_[static_cast<std::size_t>(index)].first;
}

void TNameList::SetString(int index, std::string text) {
    Check(index);
    items_[static_cast<std::size_t>(index)].first = std::move(text);
}

TObject* TNameList::Objects(int index) const {
    Check(index);
    return items_[static_cast<std::size_t>(index)].second;
}

void TNameList::SetObject(int index, TObject* object) {
    Check(index);
    items_[static_cast<std::size_t>(index)].second = object;
}

int TNameList::Add(std::string text, TObject* object) {
    items_.emplace_back(std::move(text), object);
    return Count() - 1;
}

void TNameList::Insert(int index, std::string text, TObject* object) {
    // Inserting at Count() appends.
    if (index < 0 || index > Count()) throw EPlatformError("List index out of bounds (" + std::to_string(index) + ")");
    items_.insert(items_.begin() + index, {std::move(text), object});
}

void TNameList::Delete(int index) {
    Check(index);
    items_.erase(items_.begin() + index);
}

int TNameList::IndexOfText(std::string_view text) const {
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (SameText(items_[i].first, text)) return static_cast<int>(i);
    return -1;
}

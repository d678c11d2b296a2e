// The container interface of SLF libraries. Every
// container operation reports a result code of rc:: (formats/Results.h).
#pragma once

#include <cstdint>
#include <string>

#include "formats/Results.h"
#include "platform/NameList.h"

class TJa {
public:
    TJa() = default;
    virtual ~TJa() = default;
    TJa(const TJa&) = delete;
    TJa& operator=(const TJa&) = delete;

    // The defaults do nothing and return rc::kOk.
    virtual rc Open(std::string path, std::int32_t offset);
    virtual rc Extract(const TNameList& names);
    virtual rc Extract2(const TNameList& names);
    virtual rc Delete(const TNameList& names);
    virtual rc Add(const TNameList& files, std::int32_t argc, const char* const* argv);
    // Prints a listing to standard output.
    virtual rc List();

protected:
    // Writes a listing's text to standard output; rc::kOk.
    static rc PrintListing(const std::string& text);
};

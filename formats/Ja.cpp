// The container interface's defaults (each does nothing and returns rc::kOk)
// and the listing printer its containers share.
#include "formats/Ja.h"

#include <cstdio>

rc TJa::Open(std::string, std::int32_t) { return rc::kOk; }
rc TJa::Extract(const TNameList&) { return rc::kOk; }
rc TJa::Extract2(const TNameList&) { return rc::kOk; }
rc TJa::Delete(const TNameList&) { return rc::kOk; }
rc TJa::Add(const TNameList&, std::int32_t, const char* const*) { return rc::kOk; }
rc TJa::List() { return rc::kOk; }

rc TJa::PrintListing(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
    return rc::kOk;
}

// The complaints of velmora-cli (the texts of the result codes are in
// formats/Results.cpp).
#include <cstdio>
#include <functional>
#include <string>

#include "cli/Commands.h"

namespace {
std::function<void(const std::string&, const std::string&)>& Sink() {
    static std::function<void(const std::string&, const std::string&)> sink;
    return sink;
}
}  // namespace

namespace {
bool noLimits = false;
}  // namespace

void SetNoLimits(bool on) { noLimits = on; }
bool NoLimits() { return noLimits; }

void SetComplaintSink(std::function<void(const std::string& subject, const std::string& text)> sink) {
    Sink() = std::move(sink);
}

void Complain(const std::string& subject, const std::string& text) {
    if (Sink()) {
        Sink()(subject, text);
        return;
    }
    std::fprintf(stderr, "velmora-cli: %s: %s\n", subject.c_str(), text.c_str());
}

rc PlatformFailure(const TResult& result) {
    if (Sink())
        Sink()(std::string(), result.detail);
    else
        std::fprintf(stderr, "velmora-cli: %s\n", result.detail.c_str());
    return ResultFromStatus(1);
}

void NoteUnmatched(const TStiEditor& editor, const std::string& hint) {
    for (const TUnmatchedPixels& u : editor.Unmatched)
        Complain(u.picture, std::to_string(u.pixels) + (u.pixels == 1 ? " pixel" : " pixels") +
                                " found no colour of the palette and became see-through (" + hint + ")");
}

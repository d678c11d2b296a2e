// The texts of the result codes and the complaints of velmora-cli.
#include <cstdio>
#include <functional>
#include <string>

#include "cli/Commands.h"
#include "formats/Ja.h"
#include "platform/Text.h"

namespace {
std::function<void(const std::string&, const std::string&)>& Sink() {
    static std::function<void(const std::string&, const std::string&)> sink;
    return sink;
}
}  // namespace

void SetComplaintSink(std::function<void(const std::string& subject, const std::string& text)> sink) {
    Sink() = std::move(sink);
}

std::string ResultMessage(int code) {
    switch (code) {
        case rc::kOk:
            return "success";
        case rc::kCannotCreateOutput:
            return "an output file cannot be created";
        case rc::kNotSti:
            return "not an STI image (it does not begin with STCI)";
        case rc::kFileNotFound:
            return "the file is not found";
        case rc::kCannotOpenSti:
            return "cannot open the file for reading";
        case rc::kNoSuchPage:
            return "no page has that name";
        case rc::kCannotWrite:
            return "a file cannot be opened or written";
        case rc::kTrueColor:
            return "not possible for a 16-bit picture";
        case rc::kTargetMissing:
            return "no file exists at the target";
        case rc::kInsideLibrary:
            return "an image inside a library cannot be written back";
        case rc::kBadPageIndex:
            return "the index lies outside the pages or entries";
        case rc::kTooManyPages:
            return "the image holds 32767 pages already";
        case rc::kPictureTooLarge:
            return "a picture is wider or higher than 32767 pixels";
        case rc::kCannotOpenLibrary:
            return "cannot open the library for reading";
        case rc::kBadNumber:
            return "an option that must be a number is not one";
        case rc::kNot24Bit:
            return "a picture is not a 24-bit bitmap";
        default:
            return "failed with result code " + IntToStr(code);
    }
}

void Complain(const std::string& subject, const std::string& text) {
    if (Sink()) {
        Sink()(subject, text);
        return;
    }
    std::fprintf(stderr, "velmora-cli: %s: %s\n", subject.c_str(), text.c_str());
}

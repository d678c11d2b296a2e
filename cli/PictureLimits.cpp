// The limits of velmora-cli's inputs that are checked before any memory is
// spent on them: the PNG pictures of add and create (their headers' claims),
// and a sheet's JSON (its size and frame count, read without building it).
#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <vector>

#include "cli/Commands.h"
#include "formats/Limits.h"
#include "platform/Png.h"

namespace {

// Counts the elements of the top-level object's "frames" array and stops
// the parse once there are more than `limit`.
class TFrameCounter : public nlohmann::json::json_sax_t {
public:
    explicit TFrameCounter(std::size_t limit) : limit_(limit) {}
    std::size_t Count() const { return count_; }
    bool Over() const { return count_ > limit_; }

    bool null() override { return Value(); }
    bool boolean(bool) override { return Value(); }
    bool number_integer(number_integer_t) override { return Value(); }
    bool number_unsigned(number_unsigned_t) override { return Value(); }
    bool number_float(number_float_t, const string_t&) override { return Value(); }
    bool string(string_t&) override { return Value(); }
    bool binary(binary_t&) override { return Value(); }
    bool start_object(std::size_t) override {
        const bool ok = Value();
        ++depth_;
        return ok;
    }
    bool end_object() override {
        --depth_;
        return true;
    }
    bool start_array(std::size_t) override {
        const bool ok = Value();
        ++depth_;
        if (depth_ == 2 && frameKey_) framesDepth_ = depth_;
        return ok;
    }
    bool end_array() override {
        if (depth_ == framesDepth_) framesDepth_ = 0;
        --depth_;
        return true;
    }
    bool key(string_t& name) override {
        if (depth_ == 1) frameKey_ = name == "frames";
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

private:
    // A value begins: one more frame when it is an element of "frames".
    bool Value() {
        if (framesDepth_ != 0 && depth_ == framesDepth_) ++count_;
        return count_ <= limit_;
    }
    std::size_t limit_;
    std::size_t count_ = 0;
    int depth_ = 0;
    int framesDepth_ = 0;
    bool frameKey_ = false;
};

}  // namespace

TResult CheckPictureClaims(const std::vector<std::string>& paths) {
    for (const std::string& path : paths) {
        std::uint32_t width = 0, height = 0;
        std::uint64_t bytes = 0;
        if (!ReadPngHeader(path, width, height, bytes)) continue;  // not a PNG: its reader decides
        if (width > static_cast<std::uint32_t>(kMaxStiPageSide) ||
            height > static_cast<std::uint32_t>(kMaxStiPageSide)) {
            return Failure(rc::kPictureTooLarge, path,
                           ResultMessage(rc::kPictureTooLarge) + " (" + std::to_string(width) + " x " +
                               std::to_string(height) + "); nothing was written");
        }
        const std::uint64_t pixels = std::uint64_t(width) * height;
        const std::uint64_t limit = limits::OutputPixelLimit(bytes);
        if (!NoLimits() && pixels > limit) {
            return Failure(rc::kPictureTooLarge, path,
                           "the picture claims " + std::to_string(pixels) + " pixels, more than the limit of " +
                               std::to_string(limit) + " pixels for a file of " + std::to_string(bytes) +
                               " bytes (127 a byte, at least 16777216); nothing was written (--no-limits lifts the "
                               "limit)");
        }
    }
    return {};
}

bool CountSheetFrames(const std::vector<std::uint8_t>& json, std::size_t limit, std::size_t& count) {
    TFrameCounter counter(limit);
    (void)nlohmann::json::sax_parse(json.begin(), json.end(), &counter);
    count = counter.Count();
    return !counter.Over();
}

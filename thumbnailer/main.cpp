// velmora-thumbnailer: makes the thumbnail of an STI image or a PCX picture
// for a file manager, as its .thumbnailer entry asks: -s SIZE INPUT OUTPUT. The exit
// status is the result code (0: OUTPUT written), 64 for a command line that
// cannot be used, 1 when OUTPUT cannot be written or memory runs out; on
// failure nothing is written and stderr says why.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "formats/Results.h"
#include "thumbnailer/Thumbnail.h"

namespace {

constexpr int kUsage = 64;

const char kUsageText[] =
    "usage: velmora-thumbnailer -s SIZE INPUT OUTPUT\n"
    "\n"
    "Writes OUTPUT, a PNG no larger than SIZE x SIZE pixels, of page 0 (or the\n"
    "16-bit picture) of the STI image INPUT, or of the PCX picture INPUT.\n"
    "SIZE is 1 to 4096.\n";

int Usage(const std::string& problem) {
    std::fprintf(stderr, "velmora-thumbnailer: %s\n", problem.c_str());
    std::fputs("Try 'velmora-thumbnailer --help'.\n", stderr);
    return kUsage;
}

// SIZE: digits only, 1 to kMaxThumbnailSize.
bool ParseSize(const std::string& text, int& size) {
    if (text.empty() || text.size() > 4) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    size = std::stoi(text);
    return size >= 1 && size <= kMaxThumbnailSize;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    for (const std::string& a : args)
        if (a == "-h" || a == "--help") {
            std::fputs(kUsageText, stdout);
            return 0;
        }
    int size = 0;
    bool haveSize = false;
    std::vector<std::string> files;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--") {
            files.insert(files.end(), args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end());
            break;
        }
        if (args[i] == "-s" || args[i] == "--size") {
            if (i + 1 >= args.size()) return Usage("-s needs a size");
            if (!ParseSize(args[++i], size)) return Usage("the size must be a number from 1 to 4096");
            haveSize = true;
        } else {
            files.push_back(args[i]);
        }
    }
    if (!haveSize) return Usage("no size given (-s SIZE)");
    if (files.size() != 2) return Usage("give one input and one output file");
    const std::string& input = files[0];
    const TResult r = WriteThumbnail(input, size, files[1]);
    const std::string& detail = r.detail;
    // The PCX codec's messages name the file themselves.
    const bool named = r == rc::kCannotOpenPicture || r == rc::kNotPcx || r == rc::kBadPcx || r == rc::kPcxDepth;
    if (r == kThumbnailNotMade || named)
        std::fprintf(stderr, "velmora-thumbnailer: %s\n", detail.c_str());
    else if (r != rc::kOk)
        std::fprintf(stderr, "velmora-thumbnailer: %s: %s\n", input.c_str(), detail.c_str());
    return ExitStatus(r);
}

// velmora-cli add and delete: edit an STI image and write it back.
//
// TSti::Add reads its options like the command line of the editor it serves:
//   argument 1   option letters: first "m" (name pages by their files),
//                second "a" (nearest colour matching), "-" for neither
//   arguments 2, 3  not read
//   arguments 4, 5  OffsetX, OffsetY of the pages added (read when count > 4, > 5)
//   arguments 6-8   transparent colour red, green, blue (read when count > 8)
// The options here are turned into that vector. Numbers are passed on as
// typed, so that a value which is not an integer gets Add's own result.
#include <string>
#include <vector>

#include "cli/Commands.h"
#include "formats/Sti.h"
#include "platform/NameList.h"

namespace {

int UsageError(const std::string& problem) {
    Complain("add", problem);
    return kUsage;
}

// Opens the image to edit. An image inside a library is opened too, so that
// the refusal to write it back comes from Save with its own message.
int OpenForEdit(const std::string& path, TSti& sti) {
    if (IsLibrarySource(path)) return OpenStiSource(path, sti);
    const int result = sti.Open(path, 0);
    if (result != rc::kOk) Complain(path, ResultMessage(result));
    return result;
}

int Finish(const std::string& path, int result) {
    if (result != rc::kOk) Complain(path, ResultMessage(result));
    return result;
}

}  // namespace

// add FILE.sti [-m] [-a] [--offset X Y] [--transparent R G B] BMP ...
int AddCommand(const std::vector<std::string>& args) {
    std::string file;
    std::vector<std::string> pictures;
    bool byName = false, nearest = false;
    bool haveOffset = false, haveTransparent = false;
    std::string offset[2] = {"0", "0"};
    std::string transparent[3] = {"-1", "-1", "-1"};
    bool optionsEnd = false;

    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // The next n words, whatever they look like ("-5" is a value here).
        auto take = [&](std::string* into, std::size_t n) {
            if (i + n >= args.size()) return false;
            for (std::size_t k = 0; k < n; ++k) into[k] = args[i + 1 + k];
            i += n;
            return true;
        };
        if (!optionsEnd && a.size() > 1 && a[0] == '-') {
            if (a == "--") {
                optionsEnd = true;
            } else if (a == "-m") {
                byName = true;
            } else if (a == "-a") {
                nearest = true;
            } else if (a == "-ma" || a == "-am") {
                byName = nearest = true;
            } else if (a == "--offset") {
                if (!take(offset, 2)) return UsageError("--offset needs X and Y");
                haveOffset = true;
            } else if (a == "--transparent") {
                if (!take(transparent, 3)) return UsageError("--transparent needs R G B");
                haveTransparent = true;
            } else {
                return UsageError("unknown option '" + a + "'");
            }
        } else if (file.empty()) {
            file = a;
        } else {
            pictures.push_back(a);
        }
    }
    if (file.empty()) return UsageError("needs an STI file");

    std::vector<std::string> words = {"velmora-cli", std::string(1, byName ? 'm' : '-') + (nearest ? 'a' : '-'), file,
                                      "-"};
    if (haveOffset || haveTransparent) {
        words.push_back(offset[0]);
        words.push_back(offset[1]);
    }
    if (haveTransparent) {
        words.push_back(transparent[0]);
        words.push_back(transparent[1]);
        words.push_back(transparent[2]);
    }
    std::vector<const char*> argv;
    for (const std::string& w : words) argv.push_back(w.c_str());
    argv.push_back(nullptr);

    TSti sti;
    const int opened = OpenForEdit(file, sti);
    if (opened != rc::kOk) return opened;
    TNameList files;
    for (const std::string& p : pictures) files.Add(p);
    return Finish(file, sti.Add(files, static_cast<std::int32_t>(words.size()), argv.data()));
}

// delete FILE.sti PAGE ...
int DeleteCommand(const std::vector<std::string>& args) {
    if (args.empty()) {
        Complain("delete", "needs an STI file");
        return kUsage;
    }
    const std::string& file = args[0];
    TSti sti;
    const int opened = OpenForEdit(file, sti);
    if (opened != rc::kOk) return opened;
    TNameList names;
    for (std::size_t i = 1; i < args.size(); ++i) names.Add(args[i]);
    return Finish(file, sti.Delete(names));
}

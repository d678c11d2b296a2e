// velmora-cli's STI commands: list, extract and sheet.
//
// extract writes each page as the BMP file of the page's name into DIR (the
// current folder when none is given; a missing DIR is created with its
// parents). Page names come from the STI file's own name and never hold a
// folder, so nothing is written outside DIR. The exit status is Open's code
// when the image cannot be opened, else that of the last page named
// (rc::kNoSuchPage when no page has that name), as the container's export
// reports it.
#include <filesystem>
#include <string>
#include <vector>

#include "cli/Commands.h"
#include "platform/Bmp.h"
#include "platform/Paths.h"

namespace {

// Enters a folder for the lifetime of the object and returns to the old one.
class TFolderVisit {
public:
    explicit TFolderVisit(const std::string& dir) : saved_(GetCurrentDir()) { SetCurrentDir(dir); }
    ~TFolderVisit() {
        try {
            SetCurrentDir(saved_);
        } catch (...) {
            // The old folder has gone; there is nothing to go back to.
        }
    }
    TFolderVisit(const TFolderVisit&) = delete;
    TFolderVisit& operator=(const TFolderVisit&) = delete;

private:
    std::string saved_;
};

}  // namespace

int ListSti(const std::string& source) {
    TSti sti;
    const int r = OpenStiSource(source, sti);
    if (r != rc::kOk) return r;
    sti.List();
    return rc::kOk;
}

int ExtractSti(const std::string& source, const std::string& dir, const std::vector<std::string>& pages) {
    TSti sti;
    const int r = OpenStiSource(source, sti);
    if (r != rc::kOk) return r;

    TNameList names;
    if (pages.empty()) {
        for (int i = 0; i < sti.Pages.Count(); ++i) names.Add(sti.Pages[i]);
    } else {
        const TNameIndex index(sti.Pages);
        for (const std::string& page : pages) {
            if (index.IndexOfText(page) < 0) Complain(source, "no page named '" + page + "'");
            names.Add(page);
        }
    }

    if (dir.empty()) return sti.Extract(names);
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (!std::filesystem::is_directory(dir)) {
        Complain(dir, ec ? "cannot create the folder: " + ec.message() : std::string("not a folder"));
        return rc::kCannotCreateOutput;
    }
    TFolderVisit visit(dir);
    return sti.Extract(names);
}

int SheetSti(const std::string& source, const std::string& output) {
    TSti sti;
    int r = OpenStiSource(source, sti);
    if (r != rc::kOk) return r;
    TBitmap sheet;
    r = sti.RenderSheet(sheet);
    if (r != rc::kOk) {
        Complain(source, ResultMessage(r));
        return r;
    }
    SaveBmpFile(output, sheet);
    return rc::kOk;
}

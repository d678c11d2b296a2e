// The findings of check for one file as the viewer shows it: a file on disk
// with the files of its folder beside it, or an entry of a library with the
// entries of its library folder.
#include "formats/Check.h"
#include "formats/FileIo.h"
#include "formats/SlfNames.h"
#include "platform/Paths.h"

TFindings CheckPath(const std::string& path) {
    TInFile file;
    if (!file.Open(path, false)) return {{TSeverity::kError, "cannot open the file for reading"}};
    const std::vector<std::uint8_t> bytes = file.ReadAt(0, file.Size());
    if (file.Failed()) return {{TSeverity::kError, "a read failed: " + file.ReadError()}};
    const std::string folder = ExtractFileDir(path);
    return CheckFile(path, bytes, FolderNeighbours(folder.empty() ? "." : folder));
}

TLibraryCheck::TLibraryCheck(const std::string& library) : library_(library), file_(std::make_unique<TInFile>()) {
    opened_ = file_->Open(library, false);
    if (opened_) layout_ = CheckLibrary(*file_, entries_);
}

TLibraryCheck::~TLibraryCheck() = default;

TFindings TLibraryCheck::Entry(const std::string& listedName) {
    if (!opened_) return {{TSeverity::kError, "cannot open the library for reading"}};
    if (entries_.empty() && HasError(layout_)) return layout_;
    // Of two current entries of one name the later is the one the game reads.
    const std::string wanted = SlfLookupName(listedName);
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
        const TLibraryEntry& e = *it;
        if (e.key != wanted) continue;
        const std::vector<std::uint8_t> bytes = file_->ReadAt(e.offset, e.length);
        if (file_->Failed()) return {{TSeverity::kError, "a read of the library failed: " + file_->ReadError()}};
        return CheckFile(e.name, bytes, LibraryNeighbours(*file_, entries_, e.name));
    }
    return {};
}

TFindings CheckLibraryEntry(const std::string& library, const std::string& listedName) {
    return TLibraryCheck(library).Entry(listedName);
}

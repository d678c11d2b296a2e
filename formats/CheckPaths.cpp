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

TFindings CheckLibraryEntry(const std::string& library, const std::string& listedName) {
    TInFile file;
    if (!file.Open(library, false)) return {{TSeverity::kError, "cannot open the library for reading"}};
    std::vector<TLibraryEntry> entries;
    const TFindings layout = CheckLibrary(file, entries);
    if (entries.empty() && HasError(layout)) return layout;
    // Of two current entries of one name the later is the one the game reads.
    const std::string wanted = SlfLookupName(listedName);
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        const TLibraryEntry& e = *it;
        if (e.key != wanted) continue;
        const std::vector<std::uint8_t> bytes = file.ReadAt(e.offset, e.length);
        if (file.Failed()) return {{TSeverity::kError, "a read of the library failed: " + file.ReadError()}};
        return CheckFile(e.name, bytes, LibraryNeighbours(file, entries, e.name));
    }
    return {};
}

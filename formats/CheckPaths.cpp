// The findings of check for one file as the viewer shows it: a file on disk
// with the files of its folder beside it, or an entry of a library with the
// entries of its library folder.
#include "formats/Check.h"
#include "formats/FileIo.h"
#include "platform/Paths.h"
#include "platform/Text.h"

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
    CheckLibrary(file, entries);
    for (const TLibraryEntry& e : entries) {
        if (!SameText(e.name, listedName)) continue;
        const std::vector<std::uint8_t> bytes = file.ReadAt(e.offset, e.length);
        if (file.Failed()) return {{TSeverity::kError, "a read of the library failed: " + file.ReadError()}};
        return CheckFile(e.name, bytes, LibraryNeighbours(file, entries, e.name));
    }
    return {};
}

// The files a command line names for check's rules, info of a structure file
// and the edits' care for it: the bytes of a path or of LIB.slf:ENTRY, and
// the structure file beside an image, in its folder or its library.
#include <string>
#include <vector>

#include "cli/Commands.h"
#include "formats/Check.h"
#include "formats/FileIo.h"
#include "formats/SlfNames.h"
#include "platform/Paths.h"

namespace {

// The current entry that `name` names, as the game reads it: by its listed
// name, else by its bare entry name (letter case ignored, / and \ alike),
// of two current entries of one name the later; nullptr when none.
const TLibraryEntry* FindEntry(const std::vector<TLibraryEntry>& entries, const std::string& name) {
    const std::string wanted = SlfLookupName(name);
    for (auto e = entries.rbegin(); e != entries.rend(); ++e)
        if (e->key == wanted) return &*e;
    for (auto e = entries.rbegin(); e != entries.rend(); ++e) {
        const std::string& listed = e->key;
        if (listed.size() > wanted.size() &&
            listed.compare(listed.size() - wanted.size(), wanted.size(), wanted) == 0 &&
            listed[listed.size() - wanted.size() - 1] == '/')
            return &*e;
    }
    return nullptr;
}

}  // namespace

TResult ReadSourceBytes(const std::string& source, std::vector<std::uint8_t>& bytes) {
    std::string library, entry;
    TInFile file;
    if (!SplitLibrarySource(source, library, entry)) {
        if (!file.Open(source, false)) return {rc::kCannotOpenSti, ResultMessage(rc::kCannotOpenSti)};
        bytes = file.ReadAt(0, file.Size());
    } else {
        if (!file.Open(library, false)) return {rc::kCannotOpenLibrary, ResultMessage(rc::kCannotOpenLibrary)};
        std::vector<TLibraryEntry> entries;
        CheckLibrary(file, entries);
        const TLibraryEntry* e = FindEntry(entries, entry);
        if (!e) return {rc::kNoSuchEntry, "the library holds no current entry of that name"};
        bytes = file.ReadAt(e->offset, e->length);
    }
    if (file.Failed()) return {rc::kCannotReadInput, "a read failed: " + file.ReadError()};
    return {};
}

bool StructureFileOf(const std::string& source, std::string& jsdName, std::vector<std::uint8_t>& bytes) {
    std::string library, entry;
    jsdName = StructureFileName(source);
    if (!SplitLibrarySource(source, library, entry)) {
        const std::string folder = ExtractFileDir(source);
        const auto found = FolderNeighbours(folder.empty() ? "." : folder)(jsdName);
        if (!found) return false;
        bytes = found->bytes;
        jsdName = folder.empty() ? found->name : folder + "/" + found->name;
        return true;
    }
    TInFile file;
    if (!file.Open(library, false)) return false;
    std::vector<TLibraryEntry> entries;
    CheckLibrary(file, entries);
    const TLibraryEntry* e = FindEntry(entries, entry);
    if (!e) return false;
    const auto found = LibraryNeighbours(file, entries, e->name)(jsdName);
    if (!found) return false;
    bytes = found->bytes;
    jsdName = library + ":" + ExtractFilePath(e->name, kNameDelims) + found->name;
    return true;
}

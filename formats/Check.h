// The checks of velmora-cli check and the viewer's Properties: what the game
// would refuse or misread in a file, by the rules of its own loaders.
//
// Each kind of file has one function of rules in the table of kinds
// (Check.cpp): it gets the file's bytes and a reader for the files beside
// it, and returns its findings. CheckFile picks the kind by the file's
// extension and runs its rules; a kind is added with one row in that table
// and its function. Libraries are containers: CheckLibrary (CheckSlf.cpp)
// checks their header and index and names the entries to check as files.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

enum class TSeverity {
    kWarning,  // the game loads it, but not as the modder likely meant
    kError,    // the game refuses or misreads it
};

struct TFinding {
    TSeverity severity = TSeverity::kError;
    std::string text;  // a phrase without a capital or a full stop
};
using TFindings = std::vector<TFinding>;

// A file beside the one checked: its bare name as the folder or library
// holds it (in its own letter case), and its bytes.
struct TNeighbour {
    std::string name;
    std::vector<std::uint8_t> bytes;
};
// The file named `name` (a bare file name, letter case ignored) in the
// folder or library folder of the file checked, or nothing when there is
// none.
using TNeighbourReader = std::function<std::optional<TNeighbour>(const std::string& name)>;

using TKindRules = TFindings (*)(const std::string& name, std::span<const std::uint8_t> bytes,
                                 const TNeighbourReader& neighbour);
struct TCheckKind {
    const char* kind;       // "STI"
    const char* extension;  // ".sti", letter case ignored
    TKindRules rules;
};

// The kind of a file by its name's extension; nullptr when none checks it.
const TCheckKind* CheckKindOf(const std::string& name);
// The findings for one file: its kind's rules (by the extension of `name`,
// a path or a library entry's name); a file no kind checks gives one
// warning saying so.
TFindings CheckFile(const std::string& name, std::span<const std::uint8_t> bytes, const TNeighbourReader& neighbour);

// The kinds' rules, for the table and for tests.
TFindings CheckStiRules(const std::string& name, std::span<const std::uint8_t> bytes,
                        const TNeighbourReader& neighbour);
TFindings CheckJsdRules(const std::string& name, std::span<const std::uint8_t> bytes,
                        const TNeighbourReader& neighbour);
TFindings CheckPcxRules(const std::string& name, std::span<const std::uint8_t> bytes,
                        const TNeighbourReader& neighbour);

// The name of the structure file that belongs to an image: the same name
// ending in ".jsd" (a bare name, no folder).
std::string StructureFileName(const std::string& imageName);
// Whether the structure file beside an image counts other structures than
// the image's `pages`: the text of the finding, or "" when they agree or
// there is no readable structure file. `jsdName` names it in the text.
std::string StructureCountProblem(const std::string& jsdName, std::span<const std::uint8_t> jsd, int pages);

// A reader of the files in `folder` (letter case ignored, as the game
// finds them). The folder is listed by the reader's first call; copies of
// the reader share that listing, and may be called on several threads.
TNeighbourReader FolderNeighbours(const std::string& folder);
// The same for a folder already listed: the paths of its files.
TNeighbourReader FolderNeighbours(const std::vector<std::string>& files);

// A library's entries that CheckLibrary hands out to be checked as files.
struct TLibraryEntry {
    std::string name;  // the listed name: library path and entry name
    std::string key;   // the name as the game looks it up (SlfLookupName)
    std::uint64_t offset = 0;
    std::uint64_t length = 0;  // cut to the file
};

class TInFile;
// The header and index rules of an SLF library open in `file`; `entries`
// receives its current entries whose data lies in the file, in index order.
// A read that fails gives an error naming it.
TFindings CheckLibrary(TInFile& file, std::vector<TLibraryEntry>& entries);
// A reader for the entries beside `entryName` in the same library folder.
TNeighbourReader LibraryNeighbours(TInFile& file, const std::vector<TLibraryEntry>& entries,
                                   const std::string& entryName);

// The findings for a file on disk, with the files of its folder beside it
// (CheckPaths.cpp); a file that cannot be read gives an error saying so.
TFindings CheckPath(const std::string& path);
// The findings for the current entry of `listedName` in the library at
// `library` (none when it has no such entry, whose problems are the
// library's; the library's errors when it cannot be mounted).
TFindings CheckLibraryEntry(const std::string& library, const std::string& listedName);

// One library's index read once for the checks of many of its entries (the
// viewer stepping through a library); Entry gives what CheckLibraryEntry
// gives, without reading the index again.
class TLibraryCheck {
public:
    explicit TLibraryCheck(const std::string& library);
    TLibraryCheck(const TLibraryCheck&) = delete;
    TLibraryCheck& operator=(const TLibraryCheck&) = delete;
    ~TLibraryCheck();
    const std::string& Library() const { return library_; }
    TFindings Entry(const std::string& listedName);

private:
    std::string library_;
    std::unique_ptr<TInFile> file_;
    bool opened_ = false;
    std::vector<TLibraryEntry> entries_;
    TFindings layout_;
};

// "error" or "warning".
const char* SeverityWord(TSeverity severity);
// Whether any finding is an error.
bool HasError(const TFindings& findings);

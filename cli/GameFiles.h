// The files of a folder or an SLF library as the game sees them: each under
// the name the game looks it up by (formats/SlfNames.h), for diff and for
// pack's comparison with a base.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "formats/Results.h"

class TSlf;

struct TGameFile {
    std::string key;           // the lookup name: lower case, "/" between folders
    std::string name;          // a folder's file: its path below the folder ("/"); an entry: its listed name
    std::string path;          // a folder's file: the path to open; "" for an entry
    std::uint64_t offset = 0;  // an entry's data in the library
    std::uint64_t size = 0;
    std::int64_t seconds = 0, nanoseconds = 0;  // a folder's file: its modification time
};

class TGameFiles {
public:
    TGameFiles();
    ~TGameFiles();
    TGameFiles(const TGameFiles&) = delete;
    TGameFiles& operator=(const TGameFiles&) = delete;

    // Reads `path`: a folder (every file below it, links to files followed,
    // each named `prefix` + its path below the folder) or a library (the
    // entries the game reads, TSlf::GameEntries). Complains, naming the file,
    // and returns: rc::kNotFolderOrLibrary for a path that is neither;
    // rc::kCannotOpenLibrary, rc::kNotLibrary for a library that cannot be
    // read; rc::kCannotReadInput for a folder, link or file below it that
    // cannot be read or is no plain file (a link to a folder is not
    // followed); rc::kDuplicateEntry for two files of one lookup name.
    rc Load(const std::string& path, const std::string& prefix = "");

    bool IsLibrary() const { return libraryFd_ >= 0; }
    const std::string& Path() const { return path_; }
    // Sorted by key, one file a key.
    const std::vector<TGameFile>& Files() const { return files_; }
    const TGameFile* Find(const std::string& key) const;
    // Opens a file for reading at its data; returns the descriptor (owned
    // by the caller for a folder's file, the library's own otherwise) and
    // the start, or -1.
    int OpenData(const TGameFile& file, std::uint64_t& start, bool& owned) const;

private:
    std::string path_;
    std::vector<TGameFile> files_;
    int libraryFd_ = -1;
};

// Whether two files hold the same bytes (sizes first, then the bytes in
// pieces). rc::kOk with `same`; rc::kCannotReadInput, with a complaint
// naming the file, when one cannot be read.
rc SameBytes(const TGameFiles& a, const TGameFile& fa, const TGameFiles& b, const TGameFile& fb, bool& same);
// The same without the complaint: rc::kCannotReadInput with the message
// ("FILE: cannot be read (WHY)") when one cannot be read. Safe to call on
// several threads at once.
TResult CompareBytes(const TGameFiles& a, const TGameFile& fa, const TGameFiles& b, const TGameFile& fb, bool& same);

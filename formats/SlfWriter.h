// Writing SLF libraries (the layout: SlfLayout.h): a header, the entries'
// data in index order, then the index, streamed to a descriptor through one
// buffer, so that memory does not grow with the data.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "formats/Results.h"
#include "formats/SlfLayout.h"

// One entry to write. Its data is the whole file `file`, or, when `file` is
// empty, `length` bytes at `offset` of the source library.
struct TSlfPlanEntry {
    std::string name;  // EntryName, "\" between folders
    std::uint8_t state = slf::kStateCurrent;
    std::uint64_t time = 0;  // EntryTime
    std::string file;
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
};

struct TSlfPlan {
    std::string libraryName;  // the header's text fields, at most 255 bytes each
    std::string libraryPath;
    std::vector<TSlfPlanEntry> entries;  // in index order
    int sourceFd = -1;                   // the library that entries without a file come from
};

// How a write ended when it did not: which file could not be read, in
// words.
struct TSlfWriteFailure {
    std::string file;
    std::string why;
    bool copy = false;  // the copy of the library written in place could not be made
    int error = 0;      // the system's error number, 0 when none
};

// Writes the library of `plan` to `fd` from its start: header (counts,
// SortOrder 0xFFFF, Version 0x0200, HasFolders), data, index. The data of
// an entry is what its file holds when it is read. When `fd` is the source
// library itself (a file written in place), the source is copied to an
// unnamed temporary file first. rc::kOk; rc::kCannotReadInput (with
// `failure`) when a file or the source cannot be read; rc::kLibraryTooLarge
// when an offset or length would not fit 32 bits; rc::kCannotWrite when a
// write to `fd` fails (errno says why).
rc WriteSlf(int fd, const TSlfPlan& plan, TSlfWriteFailure& failure);

// A file's modification time as EntryTime; 0 before 1601.
std::uint64_t SlfFileTime(std::int64_t seconds, std::int64_t nanoseconds);

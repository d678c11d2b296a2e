// velmora-cli's library writers: pack a folder into an SLF library, and add,
// delete and rename entries of one.
//
// Every library written holds its index last, sorted by name with ASCII
// letters in lower case (SlfSortKey in formats/SlfNames.h; a stable sort, so
// copies of one name keep their order), one current entry a name; the data follow the header in index
// order (formats/SlfWriter.h). A write holds the library's edit lock from
// before it is read, and replaces the file old-or-new through ReplaceFile
// (platform/Files.h): a refusal, a failure or a kill leaves the old library.
// The data stream from their files through one buffer, so memory does not
// grow with them.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "cli/Commands.h"
#include "cli/ExitStatuses.h"
#include "cli/GameFiles.h"
#include "formats/Slf.h"
#include "formats/SlfNames.h"
#include "formats/SlfWriter.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/PlatformError.h"

namespace fs = std::filesystem;

namespace {

TResult UsageError(const std::string& command, const std::string& problem) {
    Complain(command, problem);
    std::fputs("Try 'velmora-cli --help'.\n", stderr);
    return {kUsage, {}};
}

// Writes `plan` over `library`: the result, saying what was not written.
TResult WriteLibrary(const std::string& library, const TSlfPlan& plan) {
    rc result = rc::kOk;
    TSlfWriteFailure failure;
    IgnoreFileSizeSignal();
    try {
        ReplaceFile(library, [&](int fd) {
            result = WriteSlf(fd, plan, failure);
            return result == rc::kOk;
        });
    } catch (const EFileError& e) {
        if (result == rc::kOk || result == rc::kCannotWrite) {
            // The cause (a full disk, no permission, ...) with the system's
            // words.
            const TResult failed = ResultOfPlatformError(e);
            return Failure(failed.code, library, failed.detail + "; nothing was written");
        }
    }
    if (result == rc::kCannotReadInput && failure.copy)
        return Failure(ResultOfSystemError(failure.error, rc::kCannotWrite), library,
                       failure.why + "; nothing was written");
    if (result == rc::kCannotReadInput) {
        // A file to pack that cannot be read exits by its cause.
        const rc cause = failure.file.empty() ? result : WhyCannotRead(failure.file, result).code;
        return Failure(cause, failure.file.empty() ? library : failure.file,
                       "cannot be read (" + failure.why + "); " + library + " was not written");
    }
    if (result != rc::kOk) return Failure(result, library, ResultMessage(result) + "; nothing was written");
    return {};
}

// A refusal that GameFiles has explained.
TResult NothingWritten(const std::string& library, rc r) { return Failure(r, library, "nothing was written"); }

std::string Quoted(const std::string& name) { return "'" + name + "'"; }

// A library's entries as a plan to write it again: every entry in index
// order, of the current entries of one name only the last (the one the game
// reads).
TResult LoadPlan(const std::string& library, TSlf& slf, TSlfPlan& plan, int& fd) {
    if (TResult opened = OpenSlf(library, slf); !opened.Ok()) return opened;
    fd = ::open(library.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        const TResult why = WhyCannotRead(library, rc::kCannotOpenLibrary);
        return Failure(why.code, library, why.detail);
    }
    plan.libraryName = std::string(reinterpret_cast<const char*>(slf.LibraryHeader.data()),
                                   strnlen(reinterpret_cast<const char*>(slf.LibraryHeader.data()), 256));
    plan.libraryPath = slf.LibraryPath();
    plan.sourceFd = fd;
    std::vector<bool> game(static_cast<std::size_t>(slf.Entries.Count()), false);
    for (int i : slf.GameEntries()) game[static_cast<std::size_t>(i)] = true;
    for (int i = 0; i < slf.Entries.Count(); ++i) {
        const TSlfRecord* e = slf.Entry(i);
        if (e->EntryState() == kSlfCurrent && !game[static_cast<std::size_t>(i)]) continue;
        TSlfPlanEntry p;
        p.name = e->EntryName();
        p.state = e->EntryState();
        p.time = e->EntryTime();
        p.offset = e->EntryOffset();
        p.length = e->EntryLength();
        plan.entries.push_back(std::move(p));
    }
    return {};
}

void SortPlan(TSlfPlan& plan) {
    std::vector<std::pair<std::string, std::size_t>> keys;
    keys.reserve(plan.entries.size());
    for (std::size_t i = 0; i < plan.entries.size(); ++i) keys.emplace_back(SlfSortKey(plan.entries[i].name), i);
    std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<TSlfPlanEntry> sorted;
    sorted.reserve(keys.size());
    for (const auto& k : keys) sorted.push_back(std::move(plan.entries[k.second]));
    plan.entries = std::move(sorted);
}

// Whether a command-line NAME names entry `e`: its entry name or its listed
// name (library path + entry name).
bool Names(const std::string& pattern, const TSlfPlanEntry& e, const std::string& libraryPath) {
    return SlfNameMatches(pattern, e.name) || SlfNameMatches(pattern, libraryPath + e.name);
}

// Closes the descriptor when it goes.
struct TCloses {
    int& fd;
    ~TCloses() {
        if (fd >= 0) ::close(fd);
    }
};

// Whether `inner` is `outer` or lies below it (both made absolute and
// normal, links resolved where they exist).
bool IsWithin(const fs::path& inner, const fs::path& outer) {
    std::error_code ec;
    const fs::path a = fs::weakly_canonical(inner, ec), b = fs::weakly_canonical(outer, ec);
    auto ai = a.begin();
    for (auto bi = b.begin(); bi != b.end(); ++bi, ++ai) {
        if (bi->empty()) continue;
        if (ai == a.end() || *ai != *bi) return false;
    }
    return true;
}

// An edit of the entries of an existing library: under the library's edit
// lock, its entries as a plan (LoadPlan), which `change` changes; what it
// leaves is sorted and written over the library. A refusal by `change`
// writes nothing.
TResult EditLibrary(const std::string& library, const std::function<TResult(TSlfPlan&)>& change) {
    return RunUnderEditLock(library, [&]() -> TResult {
        TSlf slf;
        TSlfPlan plan;
        int fd = -1;
        TCloses closes{fd};
        if (TResult loaded = LoadPlan(library, slf, plan, fd); !loaded.Ok()) return loaded;
        if (TResult changed = change(plan); !changed.Ok()) return changed;
        SortPlan(plan);
        return WriteLibrary(library, plan);
    });
}

}  // namespace

// pack LIB.slf DIR [--path PATH] [--changed-from BASE]
TResult PackCommand(const std::vector<std::string>& args) {
    std::string library, dir, base;
    std::optional<std::string> libraryPath;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--path" || a == "--changed-from") {
            if (i + 1 >= args.size()) return UsageError("pack", a + " needs a value");
            if (a == "--path") {
                if (libraryPath) return UsageError("pack", "--path given twice");
                libraryPath = args[++i];
            } else {
                if (!base.empty()) return UsageError("pack", "--changed-from given twice");
                base = args[++i];
                if (base.empty()) return UsageError("pack", "--changed-from needs a folder or library");
            }
        } else if (a.size() > 1 && a[0] == '-') {
            return UsageError("pack", "unknown option '" + a + "'");
        } else if (library.empty()) {
            library = a;
        } else if (dir.empty()) {
            dir = a;
        } else {
            return UsageError("pack", "takes one library and one folder");
        }
    }
    if (library.empty() || dir.empty()) return UsageError("pack", "needs a library and a folder");
    const std::string path = libraryPath.value_or("");
    if (!path.empty() && path.back() != '\\') {
        return Failure(rc::kBadLibraryPath, path, ResultMessage(rc::kBadLibraryPath) + "; nothing was written");
    }
    if (!path.empty()) {
        const std::string why = SlfEntryNameProblem(path.substr(0, path.size() - 1));
        if (!why.empty()) {
            return Failure(rc::kBadEntryName, "--path " + Quoted(path), why + "; nothing was written");
        }
    }
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        return Failure(rc::kNotFolderOrLibrary, dir, "not a folder; nothing was written");
    }
    // The library would pack itself, or its next pack would.
    if (IsWithin(fs::path(library).parent_path().empty() ? fs::path(".") : fs::path(library).parent_path(), dir)) {
        return Failure(rc::kCannotCreateOutput, library,
                       "lies inside the folder being packed, " + dir + "; nothing was written");
    }

    TGameFiles tree;
    rc r = tree.Load(dir, path);
    if (r != rc::kOk) return NothingWritten(library, r);
    TSlfPlan plan;
    plan.libraryName = ExtractFileName(library);
    plan.libraryPath = path;
    for (const TGameFile& f : tree.Files()) {
        const std::string name = SlfBackslashed(f.name);
        const std::string why = SlfEntryNameProblem(name);
        if (!why.empty()) {
            return Failure(rc::kBadEntryName, f.path, why + "; nothing was written");
        }
    }
    if (const std::string why = SlfEntryNameProblem(plan.libraryName); !why.empty()) {
        return Failure(rc::kBadEntryName, library,
                       "the library's file name cannot be its name field: " + why + "; nothing was written");
    }

    // Only what BASE lacks or holds other bytes of, with --changed-from.
    TGameFiles against;
    if (!base.empty()) {
        r = against.Load(base);
        if (r != rc::kOk) return NothingWritten(library, r);
    }
    for (const TGameFile& f : tree.Files()) {
        if (!base.empty()) {
            const TGameFile* old = against.Find(f.key);
            bool same = false;
            if (old && (r = SameBytes(tree, f, against, *old, same)) != rc::kOk) return NothingWritten(library, r);
            if (same) continue;
        }
        TSlfPlanEntry e;
        e.name = SlfBackslashed(f.name);
        e.file = f.path;
        e.length = f.size;
        e.time = SlfFileTime(f.seconds, f.nanoseconds);
        plan.entries.push_back(std::move(e));
    }
    if (plan.entries.empty()) {
        return Failure(rc::kNoEntries, dir,
                       ResultMessage(rc::kNoEntries) +
                           (base.empty() ? ": the folder holds no file" : ": no file differs from " + base) +
                           "; nothing was written");
    }
    SortPlan(plan);
    std::uint64_t total = slf::kHeaderSize + plan.entries.size() * slf::kEntrySize;
    for (const TSlfPlanEntry& e : plan.entries) total += e.length;
    if (total > UINT32_MAX) {
        return Failure(rc::kLibraryTooLarge, library,
                       ResultMessage(rc::kLibraryTooLarge) + ": the files hold " + std::to_string(total) +
                           " bytes; nothing was written");
    }
    return RunUnderEditLock(library, [&] { return WriteLibrary(library, plan); });
}

// add LIB.slf [-C BASE] FILE ...
TResult AddLibraryCommand(const std::vector<std::string>& args) {
    std::string library, base;
    std::vector<std::string> files;
    bool optionsEnd = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (!optionsEnd && a == "--") {
            optionsEnd = true;
        } else if (!optionsEnd && a == "-C") {
            if (i + 1 >= args.size()) return UsageError("add", "-C needs a folder");
            if (!base.empty()) return UsageError("add", "-C given twice");
            base = args[++i];
        } else if (!optionsEnd && a.size() > 1 && a[0] == '-') {
            return UsageError("add", "unknown option '" + a + "' for a library");
        } else if (library.empty()) {
            library = a;
        } else {
            files.push_back(a);
        }
    }
    if (files.empty()) return UsageError("add", "needs a library and the files to add");

    // Each file's entry name: its path below BASE, or its file name.
    std::vector<TSlfPlanEntry> added;
    std::set<std::string> keys;
    for (const std::string& file : files) {
        struct stat st {};
        const bool found = ::stat(file.c_str(), &st) == 0;
        if (!found || !S_ISREG(st.st_mode)) {
            const TResult why = WhyCannotRead(file, rc::kCannotReadInput);
            return Failure(why.code, file, why.detail + "; nothing was written");
        }
        struct stat lib {};
        if (::stat(library.c_str(), &lib) == 0 && lib.st_dev == st.st_dev && lib.st_ino == st.st_ino) {
            return Failure(rc::kCannotReadInput, file, "is the library itself; nothing was written");
        }
        std::string name;
        if (base.empty()) {
            name = fs::path(file).filename().string();
        } else {
            std::error_code ec;
            const fs::path below = fs::weakly_canonical(file, ec).lexically_relative(fs::weakly_canonical(base, ec));
            name = below.string();
            if (ec || name.empty() || name == "." || name.rfind("..", 0) == 0) {
                return Failure(rc::kBadEntryName, file, "does not lie below " + base + "; nothing was written");
            }
        }
        name = SlfBackslashed(name);
        const std::string why = SlfEntryNameProblem(name);
        if (!why.empty()) {
            return Failure(rc::kBadEntryName, file, why + "; nothing was written");
        }
        if (!keys.insert(SlfLookupName(name)).second) {
            return Failure(
                rc::kDuplicateEntry, file,
                ResultMessage(rc::kDuplicateEntry) + " (" + Quoted(name) + " is given twice); nothing was written");
        }
        TSlfPlanEntry e;
        e.name = name;
        e.file = file;
        e.length = static_cast<std::uint64_t>(st.st_size);
        e.time = SlfFileTime(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
        added.push_back(std::move(e));
    }

    return EditLibrary(library, [&](TSlfPlan& plan) -> TResult {
        // The current entry of a name added is replaced.
        std::erase_if(plan.entries, [&](const TSlfPlanEntry& e) {
            return e.state == slf::kStateCurrent && keys.count(SlfLookupName(e.name)) != 0;
        });
        for (TSlfPlanEntry& e : added) plan.entries.push_back(std::move(e));
        return {};
    });
}

// delete LIB.slf NAME ...
TResult DeleteLibraryCommand(const std::vector<std::string>& args) {
    if (args.size() < 2) return UsageError("delete", "needs a library and the names of entries to delete");
    const std::string& library = args[0];
    return EditLibrary(library, [&](TSlfPlan& plan) -> TResult {
        std::vector<bool> doomed(plan.entries.size(), false);
        for (std::size_t k = 1; k < args.size(); ++k) {
            bool any = false;
            for (std::size_t i = 0; i < plan.entries.size(); ++i) {
                if (plan.entries[i].state != slf::kStateCurrent || !Names(args[k], plan.entries[i], plan.libraryPath))
                    continue;
                doomed[i] = true;
                any = true;
            }
            if (!any) {
                return Failure(rc::kNoSuchEntry, library,
                               ResultMessage(rc::kNoSuchEntry) + ": " + Quoted(args[k]) + "; nothing was changed");
            }
        }
        std::vector<TSlfPlanEntry> kept;
        bool anyCurrent = false;
        for (std::size_t i = 0; i < plan.entries.size(); ++i) {
            if (doomed[i]) continue;
            anyCurrent = anyCurrent || plan.entries[i].state == slf::kStateCurrent;
            kept.push_back(std::move(plan.entries[i]));
        }
        if (!anyCurrent) {
            return Failure(
                rc::kNoEntries, library,
                "every current entry would be deleted: " + ResultMessage(rc::kNoEntries) + "; nothing was changed");
        }
        plan.entries = std::move(kept);
        return {};
    });
}

// rename LIB.slf OLD NEW
TResult RenameCommand(const std::vector<std::string>& args) {
    if (args.size() != 3) return UsageError("rename", "takes a library, the entry's name and its new name");
    const std::string& library = args[0];
    return EditLibrary(library, [&](TSlfPlan& plan) -> TResult {
        const std::string oldKey = SlfLookupName(args[1]);
        TSlfPlanEntry* found = nullptr;
        bool listed = false;  // named with the library path before it
        for (TSlfPlanEntry& e : plan.entries) {
            if (e.state != slf::kStateCurrent) continue;
            if (SlfLookupName(e.name) == oldKey) {
                found = &e;
                listed = false;
            } else if (SlfLookupName(plan.libraryPath + e.name) == oldKey) {
                found = &e;
                listed = true;
            }
        }
        if (!found) {
            return Failure(rc::kNoSuchEntry, library,
                           ResultMessage(rc::kNoSuchEntry) + ": " + Quoted(args[1]) + "; nothing was changed");
        }
        std::string name = SlfBackslashed(args[2]);
        // A new name given as listed drops the library path, as the old one did.
        if (listed && !plan.libraryPath.empty() && SlfLookupName(name).rfind(SlfLookupName(plan.libraryPath), 0) == 0)
            name = name.substr(plan.libraryPath.size());
        const std::string why = SlfEntryNameProblem(name);
        if (!why.empty()) {
            return Failure(rc::kBadEntryName, Quoted(args[2]), why + "; nothing was changed");
        }
        for (const TSlfPlanEntry& e : plan.entries)
            if (&e != found && e.state == slf::kStateCurrent && SlfLookupName(e.name) == SlfLookupName(name)) {
                return Failure(rc::kEntryExists, library,
                               ResultMessage(rc::kEntryExists) + ": " + Quoted(e.name) + "; nothing was changed");
            }
        found->name = name;
        return {};
    });
}

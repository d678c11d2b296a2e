// velmora-cli's library commands: list and extract of SLF files, and the
// LIB.slf:ENTRY form that names an STI image inside a library.
//
// Unpacking treats the names in a library as outside input. A listed name
// (library path + entry name) is split into folders at "\" and "/"; a name
// that is empty, absolute, begins with a drive letter, or has an empty, "."
// or ".." component is refused, and then nothing at all is unpacked: every
// name is checked before the first file is made. Folders are created below
// DIR one at a time relative to their parent's descriptor and are never
// entered through a symbolic link; an existing file or link of an entry's
// name is replaced as a whole (a new file renamed over it, so a failure or a
// kill keeps the old one), never written through. So nothing is written
// outside DIR.
// The one file in DIR that an entry may not replace is the library itself
// (an entry of the library's own name, unpacked into the library's folder):
// that entry is refused like a file that cannot be created.
//
// A file that is not laid out as a library (TSlf::CheckLayout) is refused
// by list, extract and LIB.slf:ENTRY with rc::kNotLibrary, nothing written.
// extract writes the current entry of each name and skips old and deleted
// copies, saying how many; --all-states writes those too, under their name
// and a suffix naming their state (.old, .deleted, .stateN), a further copy
// of one name and state numbered (.old2, .old3, ...).
//
// Exit status of extract: rc::kOk; rc::kCannotOpenLibrary when the library
// cannot be opened; rc::kNotLibrary; rc::kCannotCreateOutput when a name is refused or an
// output file cannot be created or written (extraction stops at that entry;
// the files written before stay); rc::kNotLibrary also when the entries
// would unpack to more than the limit; rc::kCannotReadInput when the
// library file ends inside an entry while it is read (it was shortened
// meanwhile: what it holds of the entry is written, a warning names it, and
// the other entries are unpacked all the same).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "cli/Commands.h"
#include "cli/ExitStatuses.h"
#include "formats/FileIo.h"
#include "formats/Limits.h"
#include "formats/Slf.h"
#include "formats/SlfNames.h"
#include "platform/Files.h"
#include "platform/PlatformError.h"
#include "platform/Text.h"

namespace {

constexpr std::string_view kLibraryExt = ".slf";

// Closes the descriptor it holds.
class TFd {
public:
    explicit TFd(int fd = -1) : fd_(fd) {}
    ~TFd() { Reset(); }
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
    int Get() const { return fd_; }
    void Reset(int fd = -1) {
        if (fd_ >= 0) close(fd_);
        fd_ = fd;
    }
    // Gives the descriptor up without closing it.
    void Release() { fd_ = -1; }
    // Closes now; false when the close reports an error.
    bool Close() {
        int fd = fd_;
        fd_ = -1;
        return fd < 0 || close(fd) == 0;
    }

private:
    int fd_;
};

// Library names use "\" between folders; the command line may use "/".
std::string SlashesUnified(std::string name) {
    for (char& c : name)
        if (c == '\\') c = '/';
    return name;
}

bool SameEntryName(const std::string& a, const std::string& b) {
    return SameText(SlashesUnified(a), SlashesUnified(b));
}

// A name from a library, fit for a terminal: control bytes are escaped as
// `ls -b` escapes them.
std::string Shown(const std::string& name) { return "'" + EscapeControls(name) + "'"; }

std::string EntrySubject(const std::string& library, int index, const std::string& name) {
    return library + ": entry " + IntToStr(index) + " " + Shown(name);
}

// Opens the folder of one entry below the folder `rootFd`, making the
// folders on the way; a folder component is never entered through a link.
// Sets `fd` to the descriptor; on failure, the code of its cause
// (rc::kCannotCreateOutput for another) with the reason.
TResult OpenEntryFolder(int rootFd, const std::vector<std::string>& parts, TFd& fd) {
    const auto failed = [](int error, const std::string& why) {
        return TResult{ResultOfSystemError(error, rc::kCannotCreateOutput), why};
    };
    TFd current(dup(rootFd));
    if (current.Get() < 0) return failed(errno, std::strerror(errno));
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        const char* folder = parts[i].c_str();
        if (mkdirat(current.Get(), folder, 0777) != 0 && errno != EEXIST)
            return failed(errno, "cannot create the folder " + Shown(parts[i]) + ": " + std::strerror(errno));
        int next = openat(current.Get(), folder, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0) {
            const int error = errno;
            return failed(error, (error == ENOTDIR || error == ELOOP)
                                     ? Shown(parts[i]) + " exists and is not a folder"
                                     : "cannot enter the folder " + Shown(parts[i]) + ": " + std::strerror(error));
        }
        current.Reset(next);
    }
    fd.Reset(current.Get());
    current.Release();
    return {};
}

// Writes entry `index` to the file `leaf` in the folder `folderFd`. A new
// name is written straight (open, write, close; removed again on failure).
// A file or link at the name is replaced as a whole, through a new file
// renamed over it (platform/Files.h): a failure or a kill keeps the old file.
// The file `library` itself is never written over. A failure is the code of
// its cause with the message about `subject` (the entry), or about
// `libraryPath` when the library cannot be read.
TResult WriteEntry(const TSlf& slf, TInFile& library, int index, int folderFd, const std::string& leaf,
                   const struct stat& libraryFile, const std::string& shown, std::uint64_t& copied,
                   const std::string& subject, const std::string& libraryPath) {
    const auto cannotCreate = [&](int error, const std::string& why) {
        return Failure(ResultOfSystemError(error, rc::kCannotCreateOutput), subject, why);
    };
    struct stat existing {};
    const bool exists = fstatat(folderFd, leaf.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0;
    if (exists && existing.st_dev == libraryFile.st_dev && existing.st_ino == libraryFile.st_ino)
        return cannotCreate(0, Shown(leaf) + " is the library being unpacked; it is not replaced");
    if (exists && S_ISDIR(existing.st_mode)) return cannotCreate(0, Shown(leaf) + " exists and is not a file");
    rc copy = rc::kOk;
    auto writer = [&](int fd) {
        copy = slf.CopyEntry(library, index, fd, copied);
        return copy == rc::kOk;
    };
    int error = 0;
    if (!exists) {
        TFd fd(openat(folderFd, leaf.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
        if (fd.Get() < 0) {
            const int cause = errno;
            return cause == EEXIST ? cannotCreate(0, Shown(leaf) + " exists and is not a file")
                                   : cannotCreate(cause, "cannot create " + Shown(leaf) + ": " + std::strerror(cause));
        }
        bool ok = writer(fd.Get());
        if (!ok) error = errno;
        if (!fd.Close() && ok) {
            ok = false;
            error = errno;
        }
        if (ok) return {};
        unlinkat(folderFd, leaf.c_str(), 0);
    } else {
        try {
            ReplaceFileAt(folderFd, leaf, shown, writer, TDurability::kRemadePage);
            return {};
        } catch (const EFileError& e) {
            error = e.Error();
            if (copy == rc::kOk && copied == 0)
                return cannotCreate(error, "cannot replace " + Shown(leaf) + (e.Error() != 0 ? ": " + e.Reason() : ""));
        }
    }
    if (copy == rc::kCannotOpenLibrary) return Failure(rc::kCannotOpenLibrary, libraryPath, library.ReadError());
    return Failure(ResultOfSystemError(error, rc::kCannotCreateOutput), subject,
                   std::string("cannot write the file") + (error != 0 ? ": " + std::string(std::strerror(error)) : ""));
}

// The suffix that names an entry's state in the name it is unpacked under
// with --all-states ("" for the current entry).
std::string StateSuffix(std::uint8_t state) {
    switch (state) {
        case kSlfCurrent:
            return {};
        case kSlfOld:
            return ".old";
        case kSlfDeleted:
            return ".deleted";
        default:
            return ".state" + std::to_string(state);
    }
}

}  // namespace

// LIB.slf:ENTRY split at the first ":" that follows a path ending in ".slf".
bool SplitLibrarySource(const std::string& source, std::string& library, std::string& entry) {
    for (std::size_t colon = source.find(':'); colon != std::string::npos; colon = source.find(':', colon + 1)) {
        if (colon >= kLibraryExt.size() &&
            SameText(std::string_view(source).substr(colon - kLibraryExt.size(), kLibraryExt.size()), kLibraryExt)) {
            library = source.substr(0, colon);
            entry = source.substr(colon + 1);
            return true;
        }
    }
    return false;
}

// Splits a listed name into the components of a path below DIR. Returns why
// the name cannot be unpacked safely, or "" when it can.
std::string SplitEntryPath(const std::string& name, std::vector<std::string>& parts) {
    parts.clear();
    if (name.empty()) return "the name is empty";
    if (name[0] == '\\' || name[0] == '/') return "the name is an absolute path";
    if (name.size() >= 2 && std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':')
        return "the name begins with a drive letter";
    for (const char ch : name)
        if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F)
            return "the name holds a control character (a terminal would act on it)";
    std::string part;
    for (std::size_t i = 0; i <= name.size(); ++i) {
        if (i < name.size() && name[i] != '\\' && name[i] != '/') {
            part += name[i];
            continue;
        }
        if (part.empty()) return "the name has an empty folder component";
        if (part == "..") return "the name holds '..'";
        if (part == ".") return "the name holds '.'";
        parts.push_back(part);
        part.clear();
    }
    return {};
}

bool IsLibrarySource(const std::string& source) {
    std::string library, entry;
    return SplitLibrarySource(source, library, entry);
}

TResult LibraryLayout(const std::string& path, const TSlf& slf) {
    const TResult r = slf.CheckLayout();
    if (r != rc::kOk) return Failure(r, path, ResultMessage(r) + ": " + r.detail + "; nothing was read from it");
    return {};
}

rc CheckLibrary(const std::string& path, const TSlf& slf) { return Report(LibraryLayout(path, slf)); }

TResult OpenSlf(const std::string& path, TSlf& slf, bool check) {
    const rc r = slf.Open(path, 0);
    if (r == rc::kCannotOpenLibrary) {
        const TResult why = WhyCannotRead(path, r);
        return Failure(why.code, path, why.detail);
    }
    if (r != rc::kOk) return Failure(r, path, ResultMessage(r));
    return check ? LibraryLayout(path, slf) : TResult{};
}

rc OpenLibrary(const std::string& path, TSlf& slf, bool check) { return Report(OpenSlf(path, slf, check)); }

namespace {

// Open's result as a failure: a refused claim says which, and the limit; a
// failed read says why.
TResult OpenFailure(const std::string& subject, const TResult& opened) {
    return Failure(opened.code, subject, opened.Text());
}

}  // namespace

TResult OpenSti(const std::string& source, TSti& sti, std::uint64_t* bytes) {
    std::string library, entryName;
    if (!SplitLibrarySource(source, library, entryName)) {
        const TResult r = sti.Open(source, 0);
        if (r == rc::kCannotOpenSti && r.detail.empty()) {
            // Not opened at all: the cause says which status.
            const TResult why = WhyCannotRead(source, r);
            return Failure(why.code, source, why.detail);
        }
        struct stat st {};
        if (bytes) *bytes = stat(source.c_str(), &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
        return r != rc::kOk ? OpenFailure(source, r) : TResult{};
    }
    TSlf slf;
    if (TResult opened = OpenSlf(library, slf); !opened.Ok()) return opened;
    // The entry of that name that the game opens (of two current ones the
    // later); the first entry of the name when none is current.
    int found = slf.GameEntry(entryName);
    for (int i = 0; found < 0 && i < slf.Entries.Count(); ++i)
        if (SameEntryName(entryName, slf.Entries[i]) || SameEntryName(entryName, slf.Entry(i)->EntryName())) found = i;
    if (found >= 0) {
        const int i = found;
        const TSlfRecord* record = slf.Entry(i);
        const TResult r = sti.Open(library, static_cast<std::int32_t>(record->EntryOffset()));
        // Named by the entry, as the viewer names it.
        sti.FileName = slf.Entries[i];
        struct stat st {};
        if (bytes) {
            const std::uint64_t size = stat(library.c_str(), &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
            const std::uint64_t at = record->EntryOffset();
            *bytes = at >= size ? 0 : std::min<std::uint64_t>(record->EntryLength(), size - at);
        }
        return r != rc::kOk ? OpenFailure(source, r) : TResult{};
    }
    return Failure(rc::kNoSuchPage, library, "the library holds no entry named " + Shown(entryName));
}

rc OpenStiSource(const std::string& source, TSti& sti, std::uint64_t* bytes) {
    return Report(OpenSti(source, sti, bytes));
}

namespace {

// rc::kNegativeEntryCount for a library whose header counts fewer than 0
// entries (the game refuses it, as check says); else rc::kOk.
TResult RefuseNegativeCount(const std::string& path, const TSlf& slf) {
    if (slf.EntryCount() >= 0) return {};
    return Failure(rc::kNegativeEntryCount, path,
                   ResultMessage(rc::kNegativeEntryCount) + ": its header counts " + std::to_string(slf.EntryCount()) +
                       " entries; nothing was read from it");
}

}  // namespace

TResult ListSlf(const std::string& path) {
    TSlf slf;
    if (TResult opened = OpenSlf(path, slf); !opened.Ok()) return opened;
    if (TResult counted = RefuseNegativeCount(path, slf); !counted.Ok()) return counted;
    slf.List();
    return {};
}

TResult ExtractSlf(const std::string& path, const std::string& dir, bool allStates,
                   const std::vector<std::string>& patterns) {
    TSlf slf;
    if (TResult opened = OpenSlf(path, slf, false); !opened.Ok()) return opened;
    if (TResult counted = RefuseNegativeCount(path, slf); !counted.Ok()) return counted;

    // Entries that overlap can make a small library unpack to far more than
    // it holds: refused before anything is written, unless --no-limits.
    if (!NoLimits()) {
        const std::uint64_t size = slf.FileSize();
        std::uint64_t total = 0;
        for (int i = 0; i < slf.Entries.Count(); ++i) {
            const std::uint64_t at = slf.Entry(i)->EntryOffset();
            if (at < size) total += std::min<std::uint64_t>(slf.Entry(i)->EntryLength(), size - at);
        }
        const std::uint64_t limit = limits::OutputByteLimit(size);
        if (total > limit)
            return Failure(rc::kNotLibrary, path,
                           "the entries would unpack to " + IntToStr(static_cast<std::int64_t>(total)) +
                               " bytes, more than the limit of " + IntToStr(static_cast<std::int64_t>(limit)) +
                               " bytes for a library of " + IntToStr(static_cast<std::int64_t>(size)) +
                               " (4 a byte, at least 64 MB); nothing was extracted (--no-limits lifts the limit)");
    }
    if (TResult layout = LibraryLayout(path, slf); !layout.Ok()) return layout;

    // The entries to write: the current one of each name, or with
    // --all-states every entry, the ones not current under their name and
    // a suffix naming their state.
    // A further copy of one name in one state gets a number after its
    // suffix (NAME.old, NAME.old2, ...), the first free one: a copy not
    // current never replaces a file written in the same run.
    // With NAMEs, only the entries they match; of two current entries of
    // one name the one the game reads. A NAME that matches nothing is
    // refused before anything is written.
    std::vector<bool> wanted(static_cast<std::size_t>(slf.Entries.Count()), patterns.empty());
    if (!patterns.empty()) {
        std::vector<bool> game(wanted.size(), false);
        for (int i : slf.GameEntries()) game[static_cast<std::size_t>(i)] = true;
        for (const std::string& pattern : patterns) {
            bool any = false;
            for (int i = 0; i < slf.Entries.Count(); ++i) {
                const std::uint8_t state = slf.Entry(i)->EntryState();
                if (state == kSlfCurrent ? !game[static_cast<std::size_t>(i)] : !allStates) continue;
                if (!SlfNameMatches(pattern, slf.Entries[i]) && !SlfNameMatches(pattern, slf.Entry(i)->EntryName()))
                    continue;
                wanted[static_cast<std::size_t>(i)] = true;
                any = true;
            }
            if (!any)
                return Failure(rc::kNoSuchEntry, path,
                               ResultMessage(rc::kNoSuchEntry) + ": " + Shown(pattern) + "; nothing was extracted");
        }
    }
    std::vector<int> chosen;
    std::vector<std::string> names;
    std::set<std::string> taken;
    int skipped = 0;
    for (int i = 0; i < slf.Entries.Count(); ++i) {
        if (!wanted[static_cast<std::size_t>(i)]) continue;
        const std::uint8_t state = slf.Entry(i)->EntryState();
        if (state != kSlfCurrent && !allStates) {
            ++skipped;
            continue;
        }
        chosen.push_back(i);
        names.push_back(slf.Entries[i]);
        if (state == kSlfCurrent) taken.insert(SlashesUnified(slf.Entries[i]));
    }
    for (std::size_t k = 0; k < chosen.size(); ++k) {
        const std::uint8_t state = slf.Entry(chosen[k])->EntryState();
        if (state == kSlfCurrent) continue;
        const std::string base = names[k] + StateSuffix(state);
        std::string name = base;
        for (int n = 2; !taken.insert(SlashesUnified(name)).second; ++n) name = base + std::to_string(n);
        names[k] = name;
    }

    // Every name is checked before anything is written.
    // Each refused name is one line of the failure.
    std::vector<std::vector<std::string>> targets(chosen.size());
    TResult refused;
    for (std::size_t k = 0; k < chosen.size(); ++k) {
        std::string why = SplitEntryPath(names[k], targets[k]);
        if (why.empty()) continue;
        const TResult line =
            Failure(rc::kCannotCreateOutput, EntrySubject(path, chosen[k], names[k]), why + "; nothing was extracted");
        refused.code = line.code;
        refused.detail += (refused.detail.empty() ? "" : "\n") + line.detail;
    }
    if (!refused.Ok()) return refused;

    // A file-size limit fails a write instead of killing the process.
    IgnoreFileSizeSignal();
    const std::string root = dir.empty() ? std::string(".") : dir;
    std::error_code ec;
    std::filesystem::create_directories(root, ec);
    TFd rootFd(open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (rootFd.Get() < 0) {
        const int error = errno;
        return Failure(ResultOfSystemError(error, rc::kCannotCreateOutput), root,
                       std::string("cannot use the folder: ") + std::strerror(error));
    }

    TInFile library;
    struct stat libraryFile {};
    if (!library.Open(path) || stat(path.c_str(), &libraryFile) != 0) {
        const TResult why = WhyCannotRead(path, rc::kCannotOpenLibrary);
        return Failure(why.code, path, why.detail);
    }

    rc result = rc::kOk;
    std::set<std::string> written;
    for (std::size_t k = 0; k < chosen.size(); ++k) {
        const int i = chosen[k];
        const std::string& name = names[k];
        const std::vector<std::string>& parts = targets[k];
        std::string key;
        for (const std::string& p : parts) key += "/" + p;
        if (!written.insert(key).second)
            Complain(EntrySubject(path, i, name), "replaces an earlier entry of the same name");

        const std::string subject = EntrySubject(path, i, name);
        TFd folder(-1);
        const TResult opened = OpenEntryFolder(rootFd.Get(), parts, folder);
        if (!opened.Ok()) return Failure(opened.code, subject, opened.detail);
        std::uint64_t copied = 0;
        const TResult written =
            WriteEntry(slf, library, i, folder.Get(), parts.back(), libraryFile,
                       (dir.empty() ? std::string() : dir + "/") + key.substr(1), copied, subject, path);
        if (!written.Ok()) return written;
        const std::uint32_t length = slf.Entry(i)->EntryLength();
        if (copied < length) {
            Complain(EntrySubject(path, i, name), "the library ends inside this entry: " + IntToStr(copied) +
                                                      " of its " + IntToStr(length) + " bytes were written");
            result = rc::kCannotReadInput;
        }
    }
    if (skipped > 0)
        Complain(path, "skipped " + IntToStr(skipped) + (skipped == 1 ? " entry that is" : " entries that are") +
                           " not the current copy of a file (old or deleted; --all-states writes them too)");
    // A short entry has been named as it was written.
    return {result, {}};
}

// The files of a folder or an SLF library under their game lookup names.
//
// A folder is walked through descriptors (openat, fdopendir, fstatat), each
// folder relative to its parent, so a walk of ten thousand files costs one
// stat of each and no path is resolved twice.
#include "cli/GameFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "cli/Commands.h"
#include "formats/Slf.h"
#include "formats/SlfNames.h"

namespace {

// Upper limit of one read and the size of each comparison buffer, so memory use does not grow with
// the files compared.
constexpr std::size_t kCompareChunk = 64 * 1024;

// The innermost Walk that fails fills this in, and the outer calls pass it up unchanged, so the
// path names the exact entry at fault.
struct TWalkError {
    std::string path;
    std::string why;
};

// Adds every file below the folder open as `fd` (named `shown`, `rel` below
// the root); false with `error` at the first thing that cannot be read.
bool Walk(int fd, const std::string& shown, const std::string& rel, std::vector<TGameFile>& out, TWalkError& error) {
    // From here the stream owns `fd` and closedir closes it. When fdopendir fails the descriptor
    // is closed by hand, so Walk uses up `fd` either way. The error text is taken first because
    // close may change errno.
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        error = {shown, std::strerror(errno)};
        ::close(fd);
        return false;
    }
    bool ok = true;
    errno = 0;
    while (dirent* d = ::readdir(dir)) {
        const std::string leaf = d->d_name;
        if (leaf == "." || leaf == "..") continue;
        const std::string path = shown + "/" + leaf;
        const std::string below = rel.empty() ? leaf : rel + "/" + leaf;
        struct stat st {};
        // A link is examined as itself here. Only links cost a second stat, which then looks at
        // the target.
        if (::fstatat(::dirfd(dir), leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            error = {path, std::strerror(errno)};
            ok = false;
            break;
        }
        if (S_ISLNK(st.st_mode)) {
            if (::fstatat(::dirfd(dir), leaf.c_str(), &st, 0) != 0) {
                error = {path, std::string("a link to nothing: ") + std::strerror(errno)};
                ok = false;
                break;
            }
            // Not following folder links also keeps a link to a parent folder from sending the
            // walk round in circles.
            if (S_ISDIR(st.st_mode)) {
                error = {path, "a link to a folder, which is not followed"};
                ok = false;
                break;
            }
        } else if (S_ISDIR(st.st_mode)) {
            // O_NOFOLLOW and O_DIRECTORY make the open fail if the entry was replaced by a link or
            // a file after the stat.
            const int sub = ::openat(::dirfd(dir), leaf.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (sub < 0) {
                error = {path, std::strerror(errno)};
                ok = false;
                break;
            }
            if (!Walk(sub, path, below, out, error)) {
                ok = false;
                break;
            }
            continue;
        }
        // For a link, `st` describes the target by now, so a link to a plain file passes and a
        // link to a pipe or device is refused.
        if (!S_ISREG(st.st_mode)) {
            error = {path, "not a plain file"};
            ok = false;
            break;
        }
        TGameFile f;
        // With root `data`, the file `a.sti` in `maps` gets the name `maps/a.sti` and the path
        // `data/maps/a.sti`. The name feeds the lookup key, the path opens the file.
        f.name = below;
        f.path = path;
        f.size = static_cast<std::uint64_t>(st.st_size);
        f.seconds = st.st_mtim.tv_sec;
        f.nanoseconds = st.st_mtim.tv_nsec;
        out.push_back(std::move(f));
        errno = 0;
    }
    // readdir returns null both at the end and on failure, and only errno tells them apart, which
    // is why it is cleared before the next call. Testing `ok` first keeps an earlier error from
    // being overwritten.
    if (ok && errno != 0) {
        error = {shown, std::strerror(errno)};
        ok = false;
    }
    ::closedir(dir);
    return ok;
}

// Reads exactly `n` bytes or fails. On failure errno holds the cause, or zero if the file ended
// first, which CompareBytes turns into its own wording. pread leaves the descriptor's file
// position alone, so several readers can share the library descriptor.
bool ReadSome(int fd, std::uint8_t* into, std::size_t n, std::uint64_t at) {
    while (n > 0) {
        const ssize_t got = ::pread(fd, into, n, static_cast<off_t>(at));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            if (got == 0) errno = 0;
            return false;
        }
        into += got;
        n -= static_cast<std::size_t>(got);
        at += static_cast<std::uint64_t>(got);
    }
    return true;
}

std::string Described(const TGameFiles& files, const TGameFile& f) {
    return files.IsLibrary() ? files.Path() + ":" + f.name : f.path;
}

}  // namespace

TGameFiles::TGameFiles() = default;

TGameFiles::~TGameFiles() {
    if (libraryFd_ >= 0) ::close(libraryFd_);
}

rc TGameFiles::Load(const std::string& path, const std::string& prefix) {
    path_ = path;
    files_.clear();
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        Complain(path, std::strerror(errno));
        return rc::kNotFolderOrLibrary;
    }
    if (S_ISDIR(st.st_mode)) {
        // Unlike the folders below it, the root may itself be a link, since both stat and this
        // open follow it.
        const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        TWalkError error;
        if (fd < 0) error = {path, std::strerror(errno)};
        if (fd < 0 || !Walk(fd, path, "", files_, error)) {
            Complain(error.path, "cannot be read (" + error.why + ")");
            files_.clear();
            return rc::kCannotReadInput;
        }
        // The prefix takes part in the key only; `name` stays relative to the folder. Library
        // entries are keyed without it.
        for (TGameFile& f : files_) f.key = SlfLookupName(prefix + f.name);
    } else if (!S_ISREG(st.st_mode)) {
        // A pipe or a device is neither a folder nor a library.
        Complain(path, ResultMessage(rc::kNotFolderOrLibrary));
        return rc::kNotFolderOrLibrary;
    } else {
        TSlf slf;
        rc r = slf.Open(path, 0);
        if (r != rc::kOk) {
            Complain(path, ResultMessage(r));
            return r;
        }
        r = CheckLibrary(path, slf);
        if (r != rc::kOk) return r;
        // `slf` ends with this branch, so later reads of entry data need a descriptor that stays
        // open until the destructor.
        libraryFd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (libraryFd_ < 0) {
            Complain(path, ResultMessage(rc::kCannotOpenLibrary));
            return rc::kCannotOpenLibrary;
        }
        for (int i : slf.GameEntries()) {
            TGameFile f;
            f.name = slf.Entries[i];
            f.key = SlfLookupName(f.name);
            f.offset = slf.Entry(i)->EntryOffset();
            f.size = slf.Entry(i)->EntryLength();
            files_.push_back(std::move(f));
        }
    }
    // Find's binary search needs this order, and it puts equal keys side by side, so comparing
    // neighbours finds every duplicate.
    std::sort(files_.begin(), files_.end(), [](const TGameFile& a, const TGameFile& b) { return a.key < b.key; });
    for (std::size_t i = 1; i < files_.size(); ++i)
        if (files_[i].key == files_[i - 1].key) {
            Complain(path, ResultMessage(rc::kDuplicateEntry) + ": '" + files_[i - 1].name + "' and '" +
                               files_[i].name + "'");
            return rc::kDuplicateEntry;
        }
    return rc::kOk;
}

// Keys are compared exactly, so the caller must pass one already in SlfLookupName form. The
// pointer refers into `files_` and is invalid after another Load.
const TGameFile* TGameFiles::Find(const std::string& key) const {
    const auto it = std::lower_bound(files_.begin(), files_.end(), key,
                                     [](const TGameFile& f, const std::string& k) { return f.key < k; });
    return it != files_.end() && it->key == key ? &*it : nullptr;
}

// The data begins at `start` in the returned descriptor. The caller closes it only if `owned` is
// true; a library's descriptor is shared by all its entries.
int TGameFiles::OpenData(const TGameFile& file, std::uint64_t& start, bool& owned) const {
    if (IsLibrary()) {
        start = file.offset;
        owned = false;
        return libraryFd_;
    }
    start = 0;
    owned = true;
    return ::open(file.path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
}

rc SameBytes(const TGameFiles& a, const TGameFile& fa, const TGameFiles& b, const TGameFile& fb, bool& same) {
    return Report(CompareBytes(a, fa, b, fb, same));
}

// `same` is true only when every byte matched. A difference is not an error: it gives kOk with
// `same` false, and unequal sizes are settled without opening anything. Two empty files are opened
// but not read, and count as the same.
TResult CompareBytes(const TGameFiles& a, const TGameFile& fa, const TGameFiles& b, const TGameFile& fb, bool& same) {
    same = false;
    if (fa.size != fb.size) return rc::kOk;
    const auto failure = [&](const TGameFiles& files, const TGameFile& f) {
        const std::string why = errno ? std::strerror(errno) : "it ended early";
        return Failure(rc::kCannotReadInput, Described(files, f), "cannot be read (" + why + ")");
    };
    std::uint64_t atA = 0, atB = 0;
    bool ownA = false, ownB = false;
    const int da = a.OpenData(fa, atA, ownA);
    if (da < 0) return failure(a, fa);
    const int db = b.OpenData(fb, atB, ownB);
    if (db < 0) {
        // The failure is built before the close, which could change the errno it describes.
        TResult r = failure(b, fb);
        if (ownA) ::close(da);
        return r;
    }
    // Each thread's own buffers, kept from file to file.
    thread_local std::vector<std::uint8_t> pa(kCompareChunk), pb(kCompareChunk);
    TResult result;
    same = true;
    for (std::uint64_t done = 0; done < fa.size;) {
        // A file of 150000 bytes is compared in steps of 65536, 65536 and 18928.
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(kCompareChunk, fa.size - done));
        if (!ReadSome(da, pa.data(), n, atA + done)) {
            result = failure(a, fa);
            same = false;
            break;
        }
        if (!ReadSome(db, pb.data(), n, atB + done)) {
            result = failure(b, fb);
            same = false;
            break;
        }
        if (std::memcmp(pa.data(), pb.data(), n) != 0) {
            same = false;
            break;
        }
        done += n;
    }
    if (ownA) ::close(da);
    if (ownB) ::close(db);
    return result;
}

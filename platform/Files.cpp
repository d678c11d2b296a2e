// Writing files: see Files.h for what ReplaceFile promises.
//
// The order of the steps matters:
// 1. Find the file: the links are followed for a file the user keeps; a
//    remade file is the name itself (a link there is replaced).
// 2. Open it for writing: this is the kernel's own test of whether the user
//    may write it (mode, read-only mounts, immutable files). A missing file
//    goes straight to step 4.
// 3. Decide how to write: a new file stands in for the old one only when it
//    can take the old one's place unseen (one link, owner, group and mode
//    given to it); otherwise the file is written in place behind a journal.
// 4. Write an unnamed file in the folder (O_TMPFILE), sync it when it replaces
//    a file the user keeps, give it a short hidden name (linkat) and rename
//    that over the name; a new file is linked straight under its name. Until
//    the rename the name holds the old content; any failure leaves nothing,
//    and a kill leaves at most the hidden name for the moment between linkat
//    and rename. That name is the same for every replacement of one file
//    (StaleName), so the next open (RecoverInterruptedWrite) or replacement
//    of the file finds and removes it. Where the file system has no
//    O_TMPFILE, the temporary file is made under a random hidden name from
//    the start.
//
// The journal of a write in place: a file beside the target
// (".vlmj-<device>-<inode>") or in $XDG_CACHE_HOME/velmora/journal (else
// ~/.cache/...) when the folder takes no new file. It is written whole under
// a temporary name, synced and only then named, so a journal that exists is
// complete: a header (kJournalMagic, the device, inode and old size) and the
// old bytes. The writer holds a lock on it while the file is being changed;
// RecoverInterruptedWrite takes that lock before it puts the old bytes back,
// so a journal of a running write is never used.
#include "platform/Files.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <thread>
#include <vector>

#include "platform/PlatformError.h"

namespace {

constexpr int kMaxLinks = 40;  // as the kernel allows in one path
constexpr int kTempAttempts = 100;
constexpr char kTempPrefix[] = ".vlm";
constexpr int kTempRandomChars = 8;
constexpr char kJournalPrefix[] = ".vlmj-";
constexpr char kJournalMagic[8] = {'V', 'L', 'M', 'J', 'R', 'N', 'L', '1'};
constexpr std::size_t kJournalHeader = 32;  // magic, device, inode, size
constexpr int kLockPollMs = 10;

// Closes the descriptor it holds.
class TFd {
public:
    explicit TFd(int fd = -1) : fd_(fd) {}
    ~TFd() {
        const int saved = errno;  // the failure being reported, not the close's
        if (fd_ >= 0) ::close(fd_);
        errno = saved;
    }
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
    int Get() const { return fd_; }
    void Reset(int fd) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }
    // Gives the descriptor up without closing it.
    int Release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    // Closes now; false when the close reports an error (a delayed write error).
    bool Close() {
        const int fd = fd_;
        fd_ = -1;
        return fd < 0 || ::close(fd) == 0;
    }

private:
    int fd_;
};

std::atomic<bool> fileSizeSignalSet{false};

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string LeafOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// fsync, where the file system supports it.
bool Sync(int fd) { return ::fsync(fd) == 0 || errno == EINVAL || errno == ENOTSUP; }

bool PWriteAll(int fd, const std::uint8_t* data, std::size_t size, off_t at) {
    for (std::size_t done = 0; done < size;) {
        const ssize_t n = ::pwrite(fd, data + done, size - done, at + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool PReadAll(int fd, std::uint8_t* data, std::size_t size, off_t at) {
    for (std::size_t done = 0; done < size;) {
        const ssize_t n = ::pread(fd, data + done, size - done, at + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// A short hidden random name (kTempPrefix and kTempRandomChars characters).
std::string TempName(const char* prefix) {
    static const char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    static std::atomic<unsigned> counter{0};
    unsigned char random[kTempRandomChars];
    if (::getrandom(random, sizeof random, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof random)) {
        const unsigned long seed = static_cast<unsigned long>(::getpid()) * 2654435761u ^
                                   static_cast<unsigned long>(std::time(nullptr)) ^ ++counter * 40503u;
        for (int i = 0; i < kTempRandomChars; ++i) random[i] = static_cast<unsigned char>(seed >> (3 * i));
    }
    std::string name = prefix;
    for (unsigned char r : random) name += kChars[r % (sizeof kChars - 1)];
    return name;
}

// A new file under a hidden random name in the folder open as `dirFd`,
// created with `mode` (less the umask); -1 when none can be made there.
int MakeNamedTemp(int dirFd, std::string& name, mode_t mode) {
    for (int attempt = 0; attempt < kTempAttempts; ++attempt) {
        name = TempName(kTempPrefix);
        const int fd = ::openat(dirFd, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0) return fd;
        if (errno != EEXIST) return -1;
    }
    return -1;
}

// Gives the unnamed file `fd` the name `name` in `dirFd`; false (errno set)
// when it cannot be named.
bool LinkUnnamed(int fd, int dirFd, const std::string& name) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (::linkat(AT_FDCWD, self.c_str(), dirFd, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
    if (errno == EEXIST) return false;
    // Without /proc: the descriptor itself (needs the privilege to do so).
    return ::linkat(fd, "", dirFd, name.c_str(), AT_EMPTY_PATH) == 0;
}

// The hidden name a file's replacement is given for the moment between
// linkat and rename: the same for every replacement of `leaf`, so that one
// left by a kill in that moment is found and removed by the next open or
// replacement of the file (RemoveStaleTemp).
std::string StaleName(const std::string& leaf) {
    static const char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::uint64_t h = 14695981039346656037ull;  // FNV-1a
    for (unsigned char c : leaf) h = (h ^ c) * 1099511628211ull;
    std::string name = kTempPrefix;
    for (int i = 0; i < kTempRandomChars; ++i, h /= sizeof kChars - 1) name += kChars[h % (sizeof kChars - 1)];
    return name;
}

void RemoveStaleTemp(int dirFd, const std::string& leaf) {
    struct stat st {};
    const std::string stale = StaleName(leaf);
    if (::fstatat(dirFd, stale.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
        ::unlinkat(dirFd, stale.c_str(), 0);
}

// Gives the unnamed file `fd`, the new content of `leaf`, a hidden name in
// `dirFd`.
bool LinkUnnamedHidden(int fd, int dirFd, const std::string& leaf, std::string& name) {
    name = StaleName(leaf);
    if (LinkUnnamed(fd, dirFd, name)) return true;
    if (errno != EEXIST) return false;
    RemoveStaleTemp(dirFd, leaf);
    if (LinkUnnamed(fd, dirFd, name)) return true;
    for (int attempt = 0; attempt < kTempAttempts; ++attempt) {
        name = TempName(kTempPrefix);
        if (LinkUnnamed(fd, dirFd, name)) return true;
        if (errno != EEXIST) return false;
    }
    return false;
}

// Removes the file of that name in `dirFd` when it goes, unless disarmed: a
// file being written is not left behind by a failure or an error raised
// meanwhile.
struct TRemover {
    int dirFd;
    std::string name;
    bool armed = false;
    ~TRemover() {
        const int saved = errno;
        if (armed) ::unlinkat(dirFd, name.c_str(), 0);
        errno = saved;
    }
};

// The user's cache folder for journals, made when missing; "" when none.
std::string JournalCacheFolder() {
    std::string base;
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg == '/') {
        base = xdg;
    } else if (const char* home = std::getenv("HOME"); home && *home == '/') {
        base = std::string(home) + "/.cache";
    } else {
        return {};
    }
    std::string at = base;
    for (const char* part : {"", "/velmora", "/velmora/journal"}) {
        at = base + part;
        if (::mkdir(at.c_str(), 0700) != 0 && errno != EEXIST) return {};
    }
    return at;
}

std::string JournalLeaf(const struct stat& st) {
    return kJournalPrefix + std::to_string(static_cast<unsigned long long>(st.st_dev)) + "-" +
           std::to_string(static_cast<unsigned long long>(st.st_ino));
}

// Writes the journal of the file of status `st`, holding `old`, under `leaf`
// in `dirFd`, locked by the caller's descriptor (returned; -1 when none can
// be made there).
int WriteJournal(int dirFd, const std::string& leaf, const struct stat& st, const std::vector<std::uint8_t>& old) {
    std::string temp;
    TFd fd(::openat(dirFd, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
    const bool unnamed = fd.Get() >= 0;
    if (!unnamed) fd.Reset(MakeNamedTemp(dirFd, temp, 0600));
    if (fd.Get() < 0) return -1;
    TRemover remover{dirFd, temp, !unnamed};
    std::uint8_t header[kJournalHeader] = {};
    std::memcpy(header, kJournalMagic, sizeof kJournalMagic);
    const std::uint64_t fields[3] = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                                     old.size()};
    std::memcpy(header + 8, fields, sizeof fields);
    if (::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) return -1;
    if (!PWriteAll(fd.Get(), header, sizeof header, 0) ||
        !PWriteAll(fd.Get(), old.data(), old.size(), kJournalHeader) || !Sync(fd.Get()))
        return -1;
    if (unnamed) {
        if (!LinkUnnamed(fd.Get(), dirFd, leaf)) return -1;
    } else if (::renameat(dirFd, temp.c_str(), dirFd, leaf.c_str()) != 0) {
        return -1;
    }
    remover.armed = false;
    return fd.Release();
}

// Puts the journal's old bytes back into `target` when the journal (open as
// `jfd`) is complete and belongs to the file of status `st`. True when the
// journal may be dropped.
bool RollBack(int jfd, int target, const struct stat& st) {
    struct stat js {};
    if (::fstat(jfd, &js) != 0 || js.st_size < static_cast<off_t>(kJournalHeader)) return true;
    std::uint8_t header[kJournalHeader];
    if (!PReadAll(jfd, header, sizeof header, 0)) return false;
    std::uint64_t fields[3];
    std::memcpy(fields, header + 8, sizeof fields);
    if (std::memcmp(header, kJournalMagic, sizeof kJournalMagic) != 0) return false;  // not ours: left alone
    if (fields[0] != static_cast<std::uint64_t>(st.st_dev) || fields[1] != static_cast<std::uint64_t>(st.st_ino))
        return true;  // the file has been replaced since
    if (fields[2] != static_cast<std::uint64_t>(js.st_size) - kJournalHeader) return false;
    std::vector<std::uint8_t> old;
    try {
        old.resize(static_cast<std::size_t>(fields[2]));
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (!PReadAll(jfd, old.data(), old.size(), kJournalHeader)) return false;
    return ::ftruncate(target, static_cast<off_t>(old.size())) == 0 && PWriteAll(target, old.data(), old.size(), 0) &&
           Sync(target);
}

// RecoverInterruptedWrite for the journal `leaf` in the folder `dirFd`.
void RecoverFrom(int dirFd, const std::string& leaf, int target, const struct stat& st) {
    TFd jfd(::openat(dirFd, leaf.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (jfd.Get() < 0) return;
    // A running write holds its journal.
    if (::flock(jfd.Get(), LOCK_EX | LOCK_NB) != 0) return;
    struct stat js {
    }, named{};
    // Still the journal under that name (not one dropped meanwhile).
    if (::fstat(jfd.Get(), &js) != 0 || !S_ISREG(js.st_mode) ||
        ::fstatat(dirFd, leaf.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 || named.st_ino != js.st_ino)
        return;
    if (RollBack(jfd.Get(), target, st)) ::unlinkat(dirFd, leaf.c_str(), 0);
}

// The journal of a write in place, held and locked until it is dropped.
class TJournal {
public:
    // Writes the journal of `old` beside the file (folder `dirFd`), else in
    // the cache folder. False when neither takes it.
    bool Begin(int dirFd, const struct stat& st, const std::vector<std::uint8_t>& old) {
        leaf_ = JournalLeaf(st);
        fd_.Reset(WriteJournal(dirFd, leaf_, st, old));
        if (fd_.Get() >= 0) {
            dirFd_ = dirFd;
            return true;
        }
        const std::string cache = JournalCacheFolder();
        if (cache.empty()) return false;
        cacheFd_.Reset(::open(cache.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (cacheFd_.Get() < 0) return false;
        fd_.Reset(WriteJournal(cacheFd_.Get(), leaf_, st, old));
        dirFd_ = cacheFd_.Get();
        return fd_.Get() >= 0;
    }
    // Drops the journal: the file holds a whole content again.
    void End() {
        if (fd_.Get() < 0) return;
        ::unlinkat(dirFd_, leaf_.c_str(), 0);
        fd_.Close();
    }

private:
    TFd fd_;
    TFd cacheFd_;
    int dirFd_ = -1;
    std::string leaf_;
};

// Rewrites the open file `fd` (of status `st`) in place. The old bytes are
// held first and written to a journal; they are written back if the new
// content does not go in whole. A file that cannot be read, or whose old
// bytes cannot be held, is left alone.
void WriteInPlace(const std::string& path, int dirFd, const std::string& leaf, int fd, const struct stat& st,
                  const TContentWriter& write) {
    std::vector<std::uint8_t> old;
    TFd reader(::openat(dirFd, leaf.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (reader.Get() >= 0) {
        try {
            old.resize(static_cast<std::size_t>(st.st_size));
        } catch (const std::bad_alloc&) {
            throw EFileError("Cannot write file " + path, ENOMEM);
        }
        if (!PReadAll(reader.Get(), old.data(), old.size(), 0)) throw EFileError("Cannot write file " + path, errno);
    }
    const bool held = reader.Get() >= 0;
    reader.Close();

    // Without a journal (no folder takes one) a kill could tear the file;
    // a failure is still undone from the bytes held.
    TJournal journal;
    if (held) (void)journal.Begin(dirFd, st, old);

    // What a failed write changed is put back; the journal stays when that
    // fails too, for the next open.
    auto restore = [&] {
        if (!held) return;
        if (::ftruncate(fd, static_cast<off_t>(old.size())) == 0 && PWriteAll(fd, old.data(), old.size(), 0) &&
            Sync(fd))
            journal.End();
    };
    bool ok = false;
    try {
        ok = ::lseek(fd, 0, SEEK_SET) == 0 && write(fd);
    } catch (...) {
        // A writer that raises halfway leaves the old content too.
        restore();
        throw;
    }
    const off_t end = ok ? ::lseek(fd, 0, SEEK_CUR) : -1;
    ok = ok && end >= 0 && ::ftruncate(fd, end) == 0 && Sync(fd);
    if (ok) {
        journal.End();
        return;
    }
    const int error = errno;
    restore();
    throw EFileError("Cannot write file " + path, error);
}

// Writes the content into a new file in the folder `dirFd` and puts it in
// place of `leaf`. `st` is the old file's status (null for a new file).
// False, with nothing left behind, when no file can be made there or given
// the old file's owner and group, or the rename fails; raises when the
// content cannot be written.
bool WriteThroughTemp(const std::string& path, int dirFd, const std::string& leaf, const struct stat* st,
                      const TContentWriter& write, TDurability durability) {
    // A new file gets the usual mode (0666 less the umask) from the start;
    // one standing in for an old file is the user's alone until it has that
    // file's owner, group and mode.
    const mode_t mode = st ? 0600 : 0666;
    std::string temp;
    TFd fd(::openat(dirFd, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, mode));
    const bool unnamed = fd.Get() >= 0;
    // EISDIR or EOPNOTSUPP: no O_TMPFILE here. Anything else (no right to
    // make a file) holds for a named file too.
    if (!unnamed && errno != EISDIR && errno != EOPNOTSUPP && errno != EINVAL) return false;
    if (!unnamed) fd.Reset(MakeNamedTemp(dirFd, temp, mode));
    if (fd.Get() < 0) return false;
    TRemover remover{dirFd, temp, !unnamed};

    if (st) {
        struct stat made {};
        if (::fstat(fd.Get(), &made) != 0) return false;
        if ((made.st_uid != st->st_uid || made.st_gid != st->st_gid) && ::fchown(fd.Get(), st->st_uid, st->st_gid) != 0)
            return false;
        // After the owner: changing the owner clears the set-id bits.
        if (::fchmod(fd.Get(), st->st_mode & 07777) != 0) return false;
    }

    bool ok = write(fd.Get());
    if (st && durability == TDurability::kKept) ok = ok && Sync(fd.Get());
    if (!ok) throw EFileError("Cannot write file " + path, errno);
    if (unnamed) {
        // A new file takes its name at once; an old one is replaced by a
        // rename from a hidden name.
        if (!st && LinkUnnamed(fd.Get(), dirFd, leaf)) {
            if (!fd.Close()) {
                ::unlinkat(dirFd, leaf.c_str(), 0);
                throw EFileError("Cannot write file " + path, errno);
            }
            return true;
        }
        if (!LinkUnnamedHidden(fd.Get(), dirFd, leaf, temp)) return false;
        remover.name = temp;
        remover.armed = true;
    }
    if (!fd.Close()) throw EFileError("Cannot write file " + path, errno);
    if (::renameat(dirFd, temp.c_str(), dirFd, leaf.c_str()) != 0) return false;
    remover.armed = false;
    return true;
}

// Replaces the file `leaf` in the folder `dirFd`; `follow` is false for a
// remade file (a link at the name is replaced). `path` is named in errors.
void ReplaceIn(const std::string& path, int dirFd, const std::string& leaf, bool follow, const TContentWriter& write,
               TDurability durability) {
    // Non-blocking, so that a pipe without a reader is refused at once.
    TFd fd(::openat(dirFd, leaf.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (follow ? 0 : O_NOFOLLOW)));
    if (fd.Get() < 0) {
        // A link at a remade file's name is replaced like a missing file.
        const bool link = !follow && errno == ELOOP;
        if (errno != ENOENT && !link) throw EFileError("Cannot create file " + path, errno);
        if (!WriteThroughTemp(path, dirFd, leaf, nullptr, write, durability))
            throw EFileError("Cannot create file " + path, errno);
        return;
    }
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0) throw EFileError("Cannot create file " + path, errno);

    if (!S_ISREG(st.st_mode)) {
        (void)::fcntl(fd.Get(), F_SETFL, ::fcntl(fd.Get(), F_GETFL) & ~O_NONBLOCK);
        bool ok = write(fd.Get());
        ok = fd.Close() && ok;
        if (!ok) throw EFileError("Cannot write file " + path, errno);
        return;
    }
    // A remade file's other names are not its own: the name is given a new
    // file, and a file that can only be written in place is not written
    // through a hard link planted at it.
    if ((st.st_nlink <= 1 || !follow) && WriteThroughTemp(path, dirFd, leaf, &st, write, durability)) return;
    if (st.st_nlink > 1 && !follow) throw EFileError("Cannot create file " + path);
    WriteInPlace(path, dirFd, leaf, fd.Get(), st, write);
    // The new content has been synced and its journal dropped: an error the
    // close reports now cannot have lost any of it, and the old content is
    // gone, so it is not taken for a failure.
    (void)fd.Close();
}

// A page of extract where nothing is in the way: open, write, close. False
// when something is at the name already; raises when it cannot be made or
// written (the file is removed again).
bool WriteNewPage(const std::string& path, const TContentWriter& write) {
    TFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666));
    if (fd.Get() < 0) {
        if (errno == EEXIST) return false;
        throw EFileError("Cannot create file " + path, errno);
    }
    TRemover remover{AT_FDCWD, path, true};
    bool ok = write(fd.Get());
    ok = fd.Close() && ok;
    if (!ok) throw EFileError("Cannot write file " + path, errno);
    remover.armed = false;
    return true;
}

}  // namespace

void IgnoreFileSizeSignal() {
    if (fileSizeSignalSet.load(std::memory_order_relaxed)) return;
    static const int registered = ::pthread_atfork(nullptr, nullptr, [] { fileSizeSignalSet.store(false); });
    (void)registered;
    struct sigaction old {};
    if (::sigaction(SIGXFSZ, nullptr, &old) == 0 && old.sa_handler == SIG_DFL && !(old.sa_flags & SA_SIGINFO)) {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        (void)::sigaction(SIGXFSZ, &ignore, nullptr);
    }
    fileSizeSignalSet.store(true, std::memory_order_relaxed);
}

bool WriteAll(int fd, std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) {
            errno = EIO;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool WriteAll(int fd, std::span<const char> bytes) {
    return WriteAll(fd, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

std::string FollowLinks(const std::string& path) {
    std::string at = path;
    for (int links = 0; links <= kMaxLinks; ++links) {
        struct stat st {};
        if (::lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return at;
        std::vector<char> link(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
        const ssize_t n = ::readlink(at.c_str(), link.data(), link.size());
        if (n < 0 || static_cast<std::size_t>(n) >= link.size()) break;  // changed under us
        const std::string to(link.data(), static_cast<std::size_t>(n));
        at = !to.empty() && to.front() == '/' ? to : FolderOf(at) + "/" + to;
    }
    throw EFileError("Cannot create file " + path, ELOOP);
}

void ReplaceFile(const std::string& path, const TContentWriter& write, TDurability durability) {
    IgnoreFileSizeSignal();
    if (durability == TDurability::kRemadePage && WriteNewPage(path, write)) return;
    const bool follow = durability == TDurability::kKept;
    const std::string target = follow ? FollowLinks(path) : path;
    const std::string leaf = LeafOf(target);
    TFd dir(::open(FolderOf(target).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (dir.Get() < 0 || leaf.empty()) throw EFileError("Cannot create file " + path, leaf.empty() ? EISDIR : errno);
    ReplaceIn(path, dir.Get(), leaf, follow, write, durability);
}

void ReplaceFileAt(int folderFd, const std::string& leaf, const std::string& shown, const TContentWriter& write,
                   TDurability durability) {
    IgnoreFileSizeSignal();
    ReplaceIn(shown, folderFd, leaf, false, write, durability);
}

void ReplaceFileContents(const std::string& path, std::span<const std::uint8_t> bytes, TDurability durability) {
    ReplaceFile(
        path, [bytes](int fd) { return WriteAll(fd, bytes); }, durability);
}

void ReplaceFileContents(const std::string& path, std::span<const char> bytes, TDurability durability) {
    ReplaceFileContents(path, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), durability);
}

void RecoverInterruptedWrite(const std::string& path, int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return;
    const std::string leaf = JournalLeaf(st);
    std::string file;
    try {
        file = FollowLinks(path);
    } catch (const EFileError&) {
        return;
    }
    TFd dir(::open(FolderOf(file).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (dir.Get() >= 0) RemoveStaleTemp(dir.Get(), LeafOf(file));
    const bool beside = dir.Get() >= 0 && ::faccessat(dir.Get(), leaf.c_str(), F_OK, AT_SYMLINK_NOFOLLOW) == 0;
    std::string cache;
    if (!beside) {
        const char* xdg = std::getenv("XDG_CACHE_HOME");
        const char* home = std::getenv("HOME");
        cache = xdg && *xdg == '/' ? std::string(xdg) : home && *home == '/' ? std::string(home) + "/.cache" : "";
        if (cache.empty()) return;
        cache += "/velmora/journal/" + leaf;
        if (::access(cache.c_str(), F_OK) != 0) return;
    }
    // Put back through a descriptor that may write.
    TFd target(::open(("/proc/self/fd/" + std::to_string(fd)).c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
    if (target.Get() < 0) return;
    if (beside) {
        RecoverFrom(dir.Get(), leaf, target.Get(), st);
    } else {
        TFd cacheDir(::open(FolderOf(cache).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (cacheDir.Get() >= 0) RecoverFrom(cacheDir.Get(), leaf, target.Get(), st);
    }
}

TEditLock::TEditLock(const std::string& path, int waitMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
        TFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        if (fd.Get() < 0) return;
        struct stat held {};
        if (::fstat(fd.Get(), &held) != 0 || !S_ISREG(held.st_mode)) return;
        if (::flock(fd.Get(), LOCK_EX | LOCK_NB) == 0) {
            // The file may have been replaced while this edit waited: the lock
            // must be on the file the name stands for now.
            struct stat now {};
            if (::stat(path.c_str(), &now) == 0 && now.st_dev == held.st_dev && now.st_ino == held.st_ino) {
                RecoverInterruptedWrite(path, fd.Get());
                fd_ = fd.Release();
                return;
            }
            continue;
        }
        if (errno != EWOULDBLOCK && errno != EINTR) return;  // no locks here: nothing to wait for
        if (std::chrono::steady_clock::now() >= deadline) throw EFileBusy(path + " is being edited by another program");
        std::this_thread::sleep_for(std::chrono::milliseconds(kLockPollMs));
    }
}

TEditLock::~TEditLock() {
    if (fd_ >= 0) ::close(fd_);
}

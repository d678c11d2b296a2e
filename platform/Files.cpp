// Writing files: see Files.h for what ReplaceFile promises.
//
// The order of the steps matters:
// 1. Follow the links to the file itself.
// 2. Open it for writing: this is the kernel's own test of whether the user
//    may write it (mode, read-only mounts, immutable files). A missing file
//    goes straight to step 4.
// 3. Decide how to write: a temporary file stands in for the old one only
//    when it can take the old one's place unseen (one link, owner, group and
//    mode given to it); otherwise the file is written in place.
// 4. Write the temporary file, rename it over the name. Any failure removes
//    it again. The temporary file is synced before it replaces an existing
//    file the user keeps, so that a crash cannot leave the name with neither
//    the old nor the new content; a new file has no old content to keep, and
//    a remade one (TDurability) can be made again, so neither is synced.
// SIGXFSZ is ignored (not blocked: a blocked signal would still kill once
// unblocked) for the whole call, so that a file-size limit turns into the
// EFBIG failure of the write.
#include "platform/Files.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <vector>

#include "platform/PlatformError.h"

namespace {

constexpr int kMaxLinks = 40;  // as the kernel allows in one path
constexpr int kTempAttempts = 100;
constexpr char kTempPrefix[] = ".vlm";
constexpr int kTempRandomChars = 8;

// Closes the descriptor it holds.
class TFd {
public:
    explicit TFd(int fd = -1) : fd_(fd) {}
    ~TFd() {
        if (fd_ >= 0) ::close(fd_);
    }
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
    int Get() const { return fd_; }
    // Closes now; false when the close reports an error (a delayed write error).
    bool Close() {
        const int fd = fd_;
        fd_ = -1;
        return fd < 0 || ::close(fd) == 0;
    }

private:
    int fd_;
};

// Ignores SIGXFSZ for its lifetime and then restores what was there.
class TFileSizeSignalIgnored {
public:
    TFileSizeSignalIgnored() {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        saved_ = ::sigaction(SIGXFSZ, &ignore, &old_) == 0;
    }
    ~TFileSizeSignalIgnored() {
        if (saved_) ::sigaction(SIGXFSZ, &old_, nullptr);
    }
    TFileSizeSignalIgnored(const TFileSizeSignalIgnored&) = delete;
    TFileSizeSignalIgnored& operator=(const TFileSizeSignalIgnored&) = delete;

private:
    struct sigaction old_ {};
    bool saved_ = false;
};

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// fsync, where the file system supports it.
bool Sync(int fd) { return ::fsync(fd) == 0 || errno == EINVAL || errno == ENOTSUP; }

// A new file with a short hidden random name in `folder`, created with
// `mode` (less the umask); -1 when none can be made there.
int MakeTempFile(const std::string& folder, std::string& name, mode_t mode) {
    static const char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    static unsigned counter = 0;
    for (int attempt = 0; attempt < kTempAttempts; ++attempt) {
        unsigned char random[kTempRandomChars];
        if (::getrandom(random, sizeof random, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof random)) {
            const unsigned long seed = static_cast<unsigned long>(::getpid()) * 2654435761u ^
                                       static_cast<unsigned long>(std::time(nullptr)) ^ ++counter * 40503u;
            for (int i = 0; i < kTempRandomChars; ++i) random[i] = static_cast<unsigned char>(seed >> (3 * i));
        }
        name = folder + "/" + kTempPrefix;
        for (unsigned char r : random) name += kChars[r % (sizeof kChars - 1)];
        const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0) return fd;
        if (errno != EEXIST) return -1;
    }
    return -1;
}

// The whole content of the file open as `fd`, `size` bytes long; false when
// it cannot be read.
bool ReadWhole(int fd, std::uint64_t size, std::vector<std::uint8_t>& bytes) {
    try {
        bytes.resize(static_cast<std::size_t>(size));
    } catch (const std::bad_alloc&) {
        return false;
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pread(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Rewrites the open file `fd` (of status `st`) in place. The old bytes are
// held first, when the file can be read, and written back if the new content
// does not go in whole.
void WriteInPlace(const std::string& path, const std::string& target, int fd, const struct stat& st,
                  const TContentWriter& write) {
    std::vector<std::uint8_t> old;
    TFd reader(::open(target.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    const bool held = reader.Get() >= 0 && ReadWhole(reader.Get(), static_cast<std::uint64_t>(st.st_size), old);
    // Without its old bytes a failed write could not be undone; a file that
    // can be read but not held (memory) is left alone.
    if (reader.Get() >= 0 && !held) throw EFileError("Cannot write file " + path);
    reader.Close();

    // Best effort: what a failed write changed is put back.
    auto restore = [&] {
        if (!held) return;
        bool restored = ::ftruncate(fd, static_cast<off_t>(old.size())) == 0;
        for (std::size_t done = 0; restored && done < old.size();) {
            const ssize_t n = ::pwrite(fd, old.data() + done, old.size() - done, static_cast<off_t>(done));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0)
                restored = false;
            else
                done += static_cast<std::size_t>(n);
        }
        (void)Sync(fd);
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
    if (ok) return;
    restore();
    throw EFileError("Cannot write file " + path);
}

// Removes the file of that name when it goes, unless disarmed: a file being
// written is not left behind by a failure or an error raised meanwhile.
struct TRemover {
    const std::string& name;
    bool armed = true;
    ~TRemover() {
        if (armed) ::unlink(name.c_str());
    }
};

// Writes the content into a new temporary file beside `target` and renames
// it over `target`. `st` is the old file's status (null for a new file).
// False, with nothing left behind, when no temporary file can be made or
// given the old file's owner and group, or the rename fails; raises when the
// content cannot be written.
bool WriteThroughTemp(const std::string& path, const std::string& target, const struct stat* st,
                      const TContentWriter& write, TDurability durability) {
    // A new file gets the usual mode (0666 less the umask) from the start;
    // one standing in for an old file is the user's alone until it has that
    // file's owner, group and mode.
    std::string temp;
    TFd fd(MakeTempFile(FolderOf(target), temp, st ? 0600 : 0666));
    if (fd.Get() < 0) return false;
    TRemover remover{temp};

    if (st) {
        struct stat made {};
        if (::fstat(fd.Get(), &made) != 0) return false;
        if ((made.st_uid != st->st_uid || made.st_gid != st->st_gid) && ::fchown(fd.Get(), st->st_uid, st->st_gid) != 0)
            return false;
        // After the owner: changing the owner clears the set-id bits.
        if (::fchmod(fd.Get(), st->st_mode & 07777) != 0) return false;
    }

    bool ok = write(fd.Get());
    if (st && durability == TDurability::kKept) ok = Sync(fd.Get()) && ok;
    ok = fd.Close() && ok;
    if (!ok) throw EFileError("Cannot write file " + path);
    if (::rename(temp.c_str(), target.c_str()) != 0) return false;
    remover.armed = false;
    return true;
}

// Writes a file of TDurability::kRemade that did not exist straight under its
// name, created with the usual mode; a write that does not complete (or a
// writer that raises) removes it again.
void WriteNewFile(const std::string& path, const std::string& target, const TContentWriter& write) {
    TFd fd(::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666));
    if (fd.Get() < 0) throw EFileError("Cannot create file " + path);
    TRemover remover{target};
    bool ok = write(fd.Get());
    ok = fd.Close() && ok;
    if (!ok) throw EFileError("Cannot write file " + path);
    remover.armed = false;
}

}  // namespace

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
    throw EFileError("Cannot create file " + path);
}

void ReplaceFile(const std::string& path, const TContentWriter& write, TDurability durability) {
    const TFileSizeSignalIgnored noSignal;
    const std::string target = FollowLinks(path);

    // Non-blocking, so that a pipe without a reader is refused at once.
    TFd fd(::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.Get() < 0) {
        if (errno != ENOENT) throw EFileError("Cannot create file " + path);
        if (durability == TDurability::kRemade) {
            WriteNewFile(path, target, write);
            return;
        }
        if (!WriteThroughTemp(path, target, nullptr, write, durability)) throw EFileError("Cannot create file " + path);
        return;
    }
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0) throw EFileError("Cannot create file " + path);

    if (!S_ISREG(st.st_mode)) {
        (void)::fcntl(fd.Get(), F_SETFL, ::fcntl(fd.Get(), F_GETFL) & ~O_NONBLOCK);
        bool ok = write(fd.Get());
        ok = fd.Close() && ok;
        if (!ok) throw EFileError("Cannot write file " + path);
        return;
    }
    if (st.st_nlink <= 1 && WriteThroughTemp(path, target, &st, write, durability)) return;
    WriteInPlace(path, target, fd.Get(), st, write);
    if (!fd.Close()) throw EFileError("Cannot write file " + path);
}

void ReplaceFileContents(const std::string& path, std::span<const std::uint8_t> bytes, TDurability durability) {
    ReplaceFile(
        path, [bytes](int fd) { return WriteAll(fd, bytes); }, durability);
}

void ReplaceFileContents(const std::string& path, std::span<const char> bytes, TDurability durability) {
    ReplaceFileContents(path, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), durability);
}

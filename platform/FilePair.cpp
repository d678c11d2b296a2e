// Two files replaced as one: see FilePair.h.
//
// The steps, for the first file F and the second S:
// 1. Each name is looked at: a plain file or a link is replaced (a file
//    the user may not write is refused, as opening it for writing is); a
//    folder is refused; anything else (a device, a pipe) is written
//    straight at the end. Hidden names a killed replacement of either left
//    are removed.
// 2. Each content is written whole to an unnamed file in its folder
//    (O_TMPFILE; a hidden name where the file system has none), then given
//    a hidden name. Nothing the user sees has changed yet.
// 3. F's old file (or link) gets a second, hidden name, so that it can be
//    put back.
// 4. F's new file is renamed over F, then S's over S. When the second
//    rename fails, F's old file is renamed back over F (or F removed, where
//    there was none).
// 5. The hidden name of F's old file is removed.
// The hidden names are the same for every replacement of a name, so the
// next replacement finds and removes those a kill left.
#include "platform/FilePair.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/Files.h"

namespace {

constexpr char kHiddenPrefix[] = ".vlm";
constexpr int kHiddenChars = 8;

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string LeafOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A hidden name for `leaf` in the role `role` ('n': its new content, 'o':
// its old file), the same at every replacement of it.
std::string HiddenName(const std::string& leaf, char role) {
    static const char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::uint64_t h = 14695981039346656037ull;  // FNV-1a
    for (unsigned char c : "pair" + std::string(1, role) + leaf) h = (h ^ c) * 1099511628211ull;
    std::string name = kHiddenPrefix;
    for (int i = 0; i < kHiddenChars; ++i, h /= sizeof kChars - 1) name += kChars[h % (sizeof kChars - 1)];
    return name;
}

void RemoveHidden(int dirFd, const std::string& name) {
    struct stat st {};
    if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(st.st_mode))
        ::unlinkat(dirFd, name.c_str(), 0);
}

// One of the two files.
struct TSide {
    std::string path, leaf;
    std::span<const std::uint8_t> bytes;
    int dirFd = -1;
    bool existed = false;   // a file or link is at the name
    bool straight = false;  // not a plain file: written straight at the end
    bool keepMode = false;  // a plain file is there: its mode is kept
    mode_t mode = 0;
    int fd = -1;         // the new content, until it is named
    std::string hidden;  // its hidden name, once it has one
    bool hiddenMade = false;
    bool backupMade = false;  // the old file's hidden name
    ~TSide() {
        if (fd >= 0) ::close(fd);
        if (hiddenMade) ::unlinkat(dirFd, hidden.c_str(), 0);
        if (backupMade) ::unlinkat(dirFd, HiddenName(leaf, 'o').c_str(), 0);
        if (dirFd >= 0) ::close(dirFd);
    }
};

[[noreturn]] void Refuse(const char* what, const std::string& path, int error) {
    // The system's reason goes with the error's number (EFileError::Reason).
    throw EFileError(std::string(what) + path, error);
}

void Look(TSide& side) {
    side.leaf = LeafOf(side.path);
    side.dirFd = ::open(FolderOf(side.path).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (side.dirFd < 0 || side.leaf.empty())
        Refuse("Cannot create file ", side.path, side.leaf.empty() ? EISDIR : errno);
    RemoveHidden(side.dirFd, HiddenName(side.leaf, 'n'));
    RemoveHidden(side.dirFd, HiddenName(side.leaf, 'o'));
    struct stat st {};
    if (::fstatat(side.dirFd, side.leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT) Refuse("Cannot create file ", side.path, errno);
        return;
    }
    side.existed = true;
    if (S_ISDIR(st.st_mode)) Refuse("Cannot create file ", side.path, EISDIR);
    if (S_ISLNK(st.st_mode)) return;
    if (!S_ISREG(st.st_mode)) {
        side.straight = true;
        return;
    }
    // The kernel's own test of whether the user may write it.
    const int fd = ::openat(side.dirFd, side.leaf.c_str(), O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) Refuse("Cannot create file ", side.path, errno);
    ::close(fd);
    side.keepMode = true;
    side.mode = st.st_mode & 07777;
}

// Step 2 for one file.
void WriteHidden(TSide& side) {
    side.hidden = HiddenName(side.leaf, 'n');
    // A new file gets the usual mode (0666 less the umask), one standing in
    // for an old file that file's mode.
    side.fd = ::openat(side.dirFd, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, side.keepMode ? 0600 : 0666);
    bool named = false;
    if (side.fd < 0) {
        if (errno != EISDIR && errno != EOPNOTSUPP && errno != EINVAL) Refuse("Cannot create file ", side.path, errno);
        side.fd = ::openat(side.dirFd, side.hidden.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                           side.keepMode ? 0600 : 0666);
        if (side.fd < 0) Refuse("Cannot create file ", side.path, errno);
        side.hiddenMade = named = true;
    }
    if (side.keepMode && ::fchmod(side.fd, side.mode) != 0) Refuse("Cannot create file ", side.path, errno);
    if (!WriteAll(side.fd, side.bytes)) Refuse("Cannot write file ", side.path, errno);
    if (!named) {
        const std::string self = "/proc/self/fd/" + std::to_string(side.fd);
        if (::linkat(AT_FDCWD, self.c_str(), side.dirFd, side.hidden.c_str(), AT_SYMLINK_FOLLOW) != 0 &&
            ::linkat(side.fd, "", side.dirFd, side.hidden.c_str(), AT_EMPTY_PATH) != 0)
            Refuse("Cannot create file ", side.path, errno);
        side.hiddenMade = true;
    }
    const int fd = side.fd;
    side.fd = -1;
    if (::close(fd) != 0) Refuse("Cannot write file ", side.path, errno);
}

}  // namespace

void ReplaceFilePair(const std::string& firstPath, std::span<const std::uint8_t> first, const std::string& secondPath,
                     std::span<const std::uint8_t> second) {
    IgnoreFileSizeSignal();
    TSide a, b;
    a.path = firstPath;
    a.bytes = first;
    b.path = secondPath;
    b.bytes = second;
    Look(a);
    Look(b);
    std::vector<TSide*> pair;
    for (TSide* side : {&a, &b})
        if (!side->straight) pair.push_back(side);
    for (TSide* side : pair) WriteHidden(*side);

    if (pair.size() == 2) {
        TSide& f = *pair[0];
        TSide& s = *pair[1];
        const std::string backup = HiddenName(f.leaf, 'o');
        if (f.existed) {
            if (::linkat(f.dirFd, f.leaf.c_str(), f.dirFd, backup.c_str(), 0) != 0)
                Refuse("Cannot create file ", f.path, errno);
            f.backupMade = true;
        }
        if (::renameat(f.dirFd, f.hidden.c_str(), f.dirFd, f.leaf.c_str()) != 0)
            Refuse("Cannot create file ", f.path, errno);
        f.hiddenMade = false;
        if (::renameat(s.dirFd, s.hidden.c_str(), s.dirFd, s.leaf.c_str()) != 0) {
            const int error = errno;
            // F's old file back under its name (or no file, as before).
            if (f.existed ? ::renameat(f.dirFd, backup.c_str(), f.dirFd, f.leaf.c_str()) == 0
                          : ::unlinkat(f.dirFd, f.leaf.c_str(), 0) == 0)
                f.backupMade = false;
            else
                throw EFileError("Cannot create file " + s.path + " (" + f.path +
                                     " is new and could not be given its old content back)",
                                 error);
            Refuse("Cannot create file ", s.path, error);
        }
        s.hiddenMade = false;
    } else if (pair.size() == 1) {
        TSide& only = *pair[0];
        if (::renameat(only.dirFd, only.hidden.c_str(), only.dirFd, only.leaf.c_str()) != 0)
            Refuse("Cannot create file ", only.path, errno);
        only.hiddenMade = false;
    }
    for (TSide* side : {&a, &b})
        if (side->straight) ReplaceFileContents(side->path, side->bytes, TDurability::kRemade);
}

#include "platform/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/PlatformError.h"

namespace {

bool WriteAll(int fd, std::span<const char> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

void ReplaceFileContents(const std::string& path, std::span<const char> bytes) {
    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = path + ".tmp" + std::to_string(::getpid()) + "_" + std::to_string(attempt);
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) throw EPlatformError("Cannot create file " + path);
    struct stat old {};
    if (::lstat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode)) (void)::fchmod(fd, old.st_mode & 07777);
    bool written = WriteAll(fd, bytes);
    // Some file systems cannot sync; that is no failed write.
    written = (::fsync(fd) == 0 || errno == EINVAL || errno == ENOTSUP) && written;
    written = ::close(fd) == 0 && written;
    if (!written) {
        ::unlink(temp.c_str());
        throw EPlatformError("Cannot write file " + path);
    }
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        // A folder of that name, for one.
        ::unlink(temp.c_str());
        throw EPlatformError("Cannot create file " + path);
    }
}

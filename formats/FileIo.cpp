#include "formats/FileIo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

bool TInFile::Open(const std::string& path) {
    Close();
    // Non-blocking, so that a named pipe is refused instead of waiting for
    // a writer; only plain files are read.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::FILE* f = fdopen(fd, "rb");
    if (!f) {
        ::close(fd);
        return false;
    }
    file_ = f;
    size_ = static_cast<std::uint64_t>(st.st_size);
    return true;
}

void TInFile::Close() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
    size_ = 0;
}

std::vector<std::uint8_t> TInFile::ReadAt(std::uint64_t offset, std::uint64_t length) {
    std::vector<std::uint8_t> out;
    if (!file_ || offset >= size_) return out;
    std::uint64_t avail = size_ - offset;
    if (length > avail) length = avail;
    out.resize(static_cast<std::size_t>(length));
    if (length == 0) return out;
    if (fseeko(file_, static_cast<off_t>(offset), SEEK_SET) != 0) {
        out.clear();
        return out;
    }
    std::size_t got = std::fread(out.data(), 1, out.size(), file_);
    out.resize(got);
    return out;
}

bool WriteFileAtomically(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::string temp = path + ".XXXXXX";
    std::vector<char> name(temp.begin(), temp.end());
    name.push_back('\0');
    int fd = mkstemp(name.data());
    if (fd < 0) return false;
    std::string tempPath(name.data());
    // Keep the target's permissions where it exists.
    struct stat st {};
    if (stat(path.c_str(), &st) == 0) fchmod(fd, st.st_mode & 07777);
    bool ok = true;
    const std::uint8_t* p = bytes.data();
    std::size_t left = bytes.size();
    while (ok && left > 0) {
        ssize_t n = write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) ok = false;
        else {
            p += n;
            left -= static_cast<std::size_t>(n);
        }
    }
    if (ok && fsync(fd) != 0) ok = false;
    if (close(fd) != 0) ok = false;
    if (ok && std::rename(tempPath.c_str(), path.c_str()) != 0) ok = false;
    if (!ok) unlink(tempPath.c_str());
    return ok;
}

#include "formats/FileIo.h"

#include "platform/Files.h"
#include "platform/PlatformError.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

std::size_t TInFile::ReadInto(std::uint64_t offset, std::uint64_t length, std::uint8_t* out) {
    if (!file_ || offset >= size_) return 0;
    const std::uint64_t avail = size_ - offset;
    if (length > avail) length = avail;
    if (length == 0 || fseeko(file_, static_cast<off_t>(offset), SEEK_SET) != 0) return 0;
    return std::fread(out, 1, static_cast<std::size_t>(length), file_);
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
    try {
        ReplaceFileContents(path, std::span(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        return true;
    } catch (const EFileError&) {
        return false;
    }
}

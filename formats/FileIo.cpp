/*
 * Reads byte ranges of plain files through descriptors and replaces whole files by way of the
 * platform layer. A TInFile either owns its descriptor or borrows one from a TSharedFile, and
 * owned_ decides whether Close closes it. The size noted at opening bounds later reads, and a read
 * that falls short of it leaves a failure that ReadError puts into words.
 */
#include "formats/FileIo.h"

#include "platform/Files.h"
#include "platform/PlatformError.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

bool TInFile::Open(const std::string& path, bool recover) {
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
    // A write in place that was killed halfway is undone first.
    if (recover) RecoverInterruptedWrite(path, fd);
    // Undoing a write can change the file's length, so the size is taken again before it becomes
    // the limit for reads.
    if (recover && fstat(fd, &st) != 0) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    owned_ = true;
    size_ = static_cast<std::uint64_t>(st.st_size);
    failed_ = false;
    errno_ = 0;
    return true;
}

void TInFile::View(const TSharedFile& file) {
    Close();
    fd_ = file.fd_;
    owned_ = false;
    size_ = file.size_;
    failed_ = false;
    errno_ = 0;
}

// Leaves failed_ and errno_ alone, so ReadError still answers after closing; the next successful
// Open or View clears them.
void TInFile::Close() {
    if (fd_ >= 0 && owned_) ::close(fd_);
    fd_ = -1;
    owned_ = false;
    size_ = 0;
}

std::shared_ptr<const TSharedFile> TSharedFile::Open(const std::string& path) {
    TInFile file;
    if (!file.Open(path, false)) return nullptr;
    // The descriptor has one owner at every step: the view until the shared
    // file holds it (a failure to make the holder deletes it, closing it).
    const TSharedFile* held = new TSharedFile(file.fd_, file.size_);
    // Otherwise the destructor of `file` would close the descriptor the shared file now holds.
    file.owned_ = false;
    return std::shared_ptr<const TSharedFile>(held);
}

TSharedFile::~TSharedFile() { ::close(fd_); }

std::string TInFile::ReadError() const {
    if (!failed_) return {};
    if (errno_ != 0) return std::string("cannot read the file: ") + std::strerror(errno_);
    return "cannot read the file: it ended before its size when opened";
}

std::size_t TInFile::ReadInto(std::uint64_t offset, std::uint64_t length, std::uint8_t* out) {
    if (fd_ < 0 || offset >= size_) return 0;
    // Cannot wrap, as offset is below size_. With size 100, offset 90 and length 50, 10 bytes are
    // read and this is no failure.
    const std::uint64_t avail = size_ - offset;
    if (length > avail) length = avail;
    std::size_t done = 0;
    while (done < length) {
        const ssize_t n =
            ::pread(fd_, out + done, static_cast<std::size_t>(length) - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            failed_ = true;
            // Zero marks an early end of file, which sets no errno; ReadError picks its wording by
            // it.
            errno_ = n < 0 ? errno : 0;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    return done;
}

std::vector<std::uint8_t> TInFile::ReadAt(std::uint64_t offset, std::uint64_t length) {
    std::vector<std::uint8_t> out;
    if (fd_ < 0 || offset >= size_) return out;
    const std::uint64_t avail = size_ - offset;
    if (length > avail) length = avail;
    out.resize(static_cast<std::size_t>(length));
    // The second resize drops the tail that a failed read left unfilled.
    out.resize(ReadInto(offset, length, out.data()));
    return out;
}

bool WriteFileAtomically(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    try {
        ReplaceFileContents(path, std::span(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        return true;
    } catch (const EFileError& e) {
        errno = e.Error() != 0 ? e.Error() : EIO;
        return false;
    }
}

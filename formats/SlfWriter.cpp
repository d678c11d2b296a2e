// Writing SLF libraries. The layout is the program's own reading of the
// game's format (SlfLayout.h); no library writes it.
#include "formats/SlfWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>

#include "platform/Bytes.h"
#include "platform/Files.h"

namespace {

// Data goes out through a buffer of this many bytes.
constexpr std::size_t kBufferSize = 1 << 20;

// Closes the descriptor it holds.
struct TOwnedFd {
    // A negative value means no descriptor is held, so an object that was never filled closes
    // nothing.
    int fd = -1;
    ~TOwnedFd() {
        if (fd >= 0) ::close(fd);
    }
};

// The buffer between the inputs and `fd`.
class TOutput {
public:
    // The buffer starts uninitialised; Flush writes just the used_ bytes at its front, so the rest
    // never reaches the file.
    explicit TOutput(int fd) : fd_(fd), buffer_(std::make_unique_for_overwrite<std::uint8_t[]>(kBufferSize)) {}
    // Room for at least one byte.
    std::uint8_t* Room(std::size_t& size) {
        // A full buffer is written out first, so a non-null result comes with a size above zero. A
        // read into it that returns 0 therefore means the end of the input.
        if (used_ == kBufferSize && !Flush()) return nullptr;
        size = kBufferSize - used_;
        return buffer_.get() + used_;
    }
    // Must follow Room with n no larger than the size it gave; nothing is checked here.
    void Took(std::size_t n) { used_ += n; }
    // Splits the bytes wherever the buffer fills: with 100 bytes free, a 280-byte record goes in
    // as 100, a flush, then 180.
    bool Put(const std::uint8_t* bytes, std::size_t n) {
        while (n > 0) {
            std::size_t room = 0;
            std::uint8_t* at = Room(room);
            if (!at) return false;
            const std::size_t k = std::min(room, n);
            std::memcpy(at, bytes, k);
            Took(k);
            bytes += k;
            n -= k;
        }
        return true;
    }
    // No destructor calls this, so whoever owns the output must flush it at the end or lose the
    // buffered tail.
    bool Flush() {
        if (used_ == 0) return true;
        const bool ok = WriteAll(fd_, std::span<const std::uint8_t>(buffer_.get(), used_));
        // Emptied even when the write failed, so a caller has to stop at the first false: a later
        // Flush would find nothing to write and report success.
        used_ = 0;
        return ok;
    }

private:
    int fd_;
    std::unique_ptr<std::uint8_t[]> buffer_;
    std::size_t used_ = 0;
};

// An interrupted read (EINTR) is no failure; both copy loops try it again.
bool ReadFailed(ssize_t got) { return got < 0 && errno != EINTR; }

// Copies the whole file open as `in` to `out`; `copied` counts the bytes.
// False with errno when a read fails, `writeFailed` when a write does.
bool CopyFile(int in, TOutput& out, std::uint64_t& copied, bool& writeFailed) {
    // Reading starts at the current position of `in`, so a descriptor used before must be rewound
    // first.
    copied = 0;
    for (;;) {
        std::size_t room = 0;
        std::uint8_t* at = out.Room(room);
        if (!at) {
            writeFailed = true;
            return false;
        }
        const ssize_t got = ::read(in, at, room);
        if (got == 0) return true;
        if (got < 0) {
            if (ReadFailed(got)) return false;
            continue;
        }
        out.Took(static_cast<std::size_t>(got));
        copied += static_cast<std::uint64_t>(got);
    }
}

// Copies `length` bytes at `offset` of `in`; false when the source ends
// before or a read fails.
bool CopyRange(int in, std::uint64_t offset, std::uint64_t length, TOutput& out, bool& writeFailed) {
    while (length > 0) {
        std::size_t room = 0;
        std::uint8_t* at = out.Room(room);
        if (!at) {
            writeFailed = true;
            return false;
        }
        // The minimum is taken in 64 bits and keeps the read inside the range, even when the
        // buffer has more room.
        const std::size_t asked = static_cast<std::size_t>(std::min<std::uint64_t>(room, length));
        // pread takes its own offset and leaves the descriptor's position alone, so ranges may be
        // copied in any order.
        const ssize_t got = ::pread(in, at, asked, static_cast<off_t>(offset));
        if (got == 0) {
            // Reaching the end sets no errno; the zero lets Reason tell a short source from a
            // failed read.
            errno = 0;
            return false;
        }
        if (got < 0) {
            if (ReadFailed(got)) return false;
            continue;
        }
        out.Took(static_cast<std::size_t>(got));
        offset += static_cast<std::uint64_t>(got);
        length -= static_cast<std::uint64_t>(got);
    }
    return true;
}

// A copy of the file open as `fd` in an unnamed temporary file, or -1.
int TemporaryCopy(int fd) {
    const char* dir = std::getenv("TMPDIR");
    // O_TMPFILE gives the file no name, so it vanishes when its descriptor is closed and needs no
    // deleting.
    int copy = ::open(dir && *dir ? dir : "/tmp", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (copy < 0) return -1;
    TOutput out(copy);
    std::uint64_t copied = 0;
    bool writeFailed = false;
    // The flush is needed because later reads go to the descriptor and would miss bytes still in
    // the buffer.
    if (::lseek(fd, 0, SEEK_SET) != 0 || !CopyFile(fd, out, copied, writeFailed) || !out.Flush()) {
        ::close(copy);
        return -1;
    }
    return copy;
}

// Copies at most 255 bytes and writes no terminator: the field must already be zeroed, which
// leaves its last byte zero. A 300-byte text is cut to 255.
void PutText(std::uint8_t* field, const std::string& text) {
    std::memcpy(field, text.data(), std::min(text.size(), slf::kTextFieldSize - 1));
}

std::string Reason(int error) { return error == 0 ? "the file ended early" : std::strerror(error); }

}  // namespace

std::uint64_t SlfFileTime(std::int64_t seconds, std::int64_t nanoseconds) {
    // 11644473600 seconds. One second and 500 ns after the Unix epoch thus gives
    // 116444736010000005.
    const std::int64_t since1601 = static_cast<std::int64_t>(slf::kUnixEpochFileTime / 10000000);
    // A time before 1601 would turn into a huge unsigned number; 0 stands for no stored time.
    if (seconds < -since1601) return 0;
    return static_cast<std::uint64_t>(seconds + since1601) * 10000000u + static_cast<std::uint64_t>(nanoseconds / 100);
}

rc WriteSlf(int fd, const TSlfPlan& plan, TSlfWriteFailure& failure) {
    failure = {};
    const std::size_t count = plan.entries.size();
    // At most 7669584 entries, so the count fits its signed field and the index size computed
    // below cannot overflow.
    if (count > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()) / slf::kEntrySize)
        return rc::kLibraryTooLarge;

    // A library written over itself reads its old bytes from a copy.
    TOwnedFd copy;
    int source = plan.sourceFd;
    struct stat out {
    }, in{};
    // Device and inode together identify the file, so this also catches one file opened twice or
    // through different names.
    if (source >= 0 && ::fstat(fd, &out) == 0 && ::fstat(source, &in) == 0 && out.st_dev == in.st_dev &&
        out.st_ino == in.st_ino) {
        copy.fd = TemporaryCopy(source);
        if (copy.fd < 0) {
            const int error = errno;
            failure = {"", "cannot keep a copy of the library while it is written in place: " + Reason(error), true,
                       error};
            return rc::kCannotReadInput;
        }
        source = copy.fd;
    }
    // Has to come after the copy, which can leave a shared file position at the end. Everything
    // below is written in sequence from here.
    if (::lseek(fd, 0, SEEK_SET) != 0) return rc::kCannotWrite;

    std::uint8_t header[slf::kHeaderSize] = {};
    PutText(header + slf::kLibraryNameOffset, plan.libraryName);
    PutText(header + slf::kLibraryPathOffset, plan.libraryPath);
    std::uint32_t current = 0;
    bool folders = plan.libraryPath.find('\\') != std::string::npos;
    for (const TSlfPlanEntry& e : plan.entries) {
        if (e.state == slf::kStateCurrent) ++current;
        if (e.name.find('\\') != std::string::npos) folders = true;
    }
    PutU32(header + slf::kEntryCountOffset, static_cast<std::uint32_t>(count));
    PutU32(header + slf::kCurrentCountOffset, current);
    PutU16(header + slf::kSortOrderOffset, slf::kSortedByName);
    PutU16(header + slf::kVersionOffset, slf::kVersion);
    header[slf::kHasFoldersOffset] = folders ? 1 : 0;

    TOutput output(fd);
    if (!output.Put(header, sizeof header)) return rc::kCannotWrite;

    // The data, in index order; the offsets and lengths as written.
    std::vector<std::uint32_t> offsets(count), lengths(count);
    // File position of the next entry's data, kept at or below kLimit so that `kLimit - at` cannot
    // wrap. Entries of 100 and 50 bytes get offsets 532 and 632, and the index begins at 682.
    std::uint64_t at = slf::kHeaderSize;
    constexpr std::uint64_t kLimit = std::numeric_limits<std::uint32_t>::max();
    for (std::size_t i = 0; i < count; ++i) {
        const TSlfPlanEntry& e = plan.entries[i];
        std::uint64_t copied = 0;
        bool writeFailed = false;
        // An entry with a path takes its data from that file, any other from its range in the
        // source library.
        if (!e.file.empty()) {
            TOwnedFd in;
            in.fd = ::open(e.file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
            struct stat st {};
            if (in.fd < 0 || ::fstat(in.fd, &st) != 0) {
                failure = {e.file, Reason(errno)};
                return rc::kCannotReadInput;
            }
            if (!S_ISREG(st.st_mode)) {
                failure = {e.file, "not a plain file"};
                return rc::kCannotReadInput;
            }
            // Refuses an oversized file before any of it is copied.
            if (static_cast<std::uint64_t>(st.st_size) > kLimit - at) return rc::kLibraryTooLarge;
            if (!CopyFile(in.fd, output, copied, writeFailed)) {
                if (writeFailed) return rc::kCannotWrite;
                failure = {e.file, Reason(errno)};
                return rc::kCannotReadInput;
            }
        } else {
            if (e.length > kLimit - at) return rc::kLibraryTooLarge;
            // A length of 0 reads nothing, so an empty entry succeeds even without a source.
            if (!CopyRange(source, e.offset, e.length, output, writeFailed)) {
                if (writeFailed) return rc::kCannotWrite;
                failure = {"", "the library cannot be read: " + Reason(errno)};
                return rc::kCannotReadInput;
            }
            copied = e.length;
        }
        // Checked again with the bytes really copied, since a file can grow after its size was
        // taken.
        if (copied > kLimit - at) return rc::kLibraryTooLarge;
        offsets[i] = static_cast<std::uint32_t>(at);
        lengths[i] = static_cast<std::uint32_t>(copied);
        at += copied;
    }
    // The end of the index has to stay within 32 bits too, not just the data.
    if (count * slf::kEntrySize > kLimit - at) return rc::kLibraryTooLarge;

    for (std::size_t i = 0; i < count; ++i) {
        const TSlfPlanEntry& e = plan.entries[i];
        // Zeroed afresh for each entry, which supplies the zero after the name and the unused
        // bytes.
        std::uint8_t record[slf::kEntrySize] = {};
        PutText(record + slf::kEntryNameField, e.name);
        PutU32(record + slf::kEntryOffsetField, offsets[i]);
        PutU32(record + slf::kEntryLengthField, lengths[i]);
        record[slf::kEntryStateField] = e.state;
        // The low half goes first, making the two writes one little-endian 64-bit value.
        PutU32(record + slf::kEntryTimeField, static_cast<std::uint32_t>(e.time));
        PutU32(record + slf::kEntryTimeField + 4, static_cast<std::uint32_t>(e.time >> 32));
        if (!output.Put(record, sizeof record)) return rc::kCannotWrite;
    }
    // Up to a whole buffer is still waiting here, and for a small library that is all of it, so a
    // full disk may show up only now.
    return output.Flush() ? rc::kOk : rc::kCannotWrite;
}

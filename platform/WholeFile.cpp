// Reading a file whole (WholeFile.h).
#include "platform/WholeFile.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <new>

#include "platform/PlatformError.h"

// Collects into a local buffer, so `bytes` keeps its old content when this returns false or
// raises.
bool ReadWholeFile(const std::string& path, std::uint64_t limit, std::vector<std::uint8_t>& bytes) {
    struct TCloser {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    std::unique_ptr<std::FILE, TCloser> f(std::fopen(path.c_str(), "rb"));
    if (!f) throw EFileError("Cannot open file " + path, errno, EFileError::TAccess::kRead);
    struct stat st {};
    const bool known = ::fstat(::fileno(f.get()), &st) == 0;
    // On Linux fopen opens a folder for reading and only the read fails, so the folder is caught
    // here.
    if (known && S_ISDIR(st.st_mode)) throw EFileError("Cannot open file " + path, EISDIR, EFileError::TAccess::kRead);
    std::vector<std::uint8_t> read;
    bool failed = false;
    try {
        // The size only saves regrowing; the loop still reads to the real end if the file changes
        // meanwhile.
        if (known && S_ISREG(st.st_mode) && st.st_size > 0 && static_cast<std::uint64_t>(st.st_size) <= limit)
            read.reserve(static_cast<std::size_t>(st.st_size));
        std::uint8_t chunk[65536];
        for (;;) {
            const std::size_t n = std::fread(chunk, 1, sizeof chunk, f.get());
            // Checked before the insert, so the buffer never exceeds the limit.
            if (read.size() + n > limit) return false;
            read.insert(read.end(), chunk, chunk + n);
            // A short read means end or error. A file of exactly 65536 bytes takes a second read,
            // of 0 bytes.
            if (n < sizeof chunk) {
                failed = std::ferror(f.get()) != 0;
                break;
            }
        }
    } catch (const std::bad_alloc&) {
        throw EOutOfResources();
    }
    if (failed) throw EFileError("Cannot read file " + path, errno != 0 ? errno : EIO, EFileError::TAccess::kRead);
    bytes = std::move(read);
    return true;
}

// The exceptions of the platform layer. The program's own code never throws
// (formats/Results.h states the rule): it returns result codes. Only the
// platform raises, always an EPlatformError whose message is the platform's
// own ("Cannot create file %s", "Unable to write to %s", ...).
//
// Where a caller must tell one kind of error from another, the platform
// raises one of the derived types below, and the caller catches that type.
// Nothing compares message texts. Catching EPlatformError catches them all.
#pragma once

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>

class EPlatformError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Memory the system cannot or will not give: "Out of system resources".
class EOutOfResources : public EPlatformError {
public:
    EOutOfResources() : EPlatformError("Out of system resources") {}
};

// A file that cannot be opened, created, read or written: "Cannot create
// file <path>", "Cannot write file <path>", ... Error() is the system's
// error number (ENOSPC, EACCES, ENOENT, EISDIR, ...), 0 where the system
// gave none, and Reason() its words ("No space left on device"), which the
// message leaves out. Reading() tells a file read from one written.
class EFileError : public EPlatformError {
public:
    enum class TAccess { kWrite, kRead };
    explicit EFileError(const std::string& message, int error = 0, TAccess access = TAccess::kWrite)
        : EPlatformError(message), error_(error), reading_(access == TAccess::kRead) {}
    int Error() const { return error_; }
    bool Reading() const { return reading_; }
    std::string Reason() const { return error_ != 0 ? std::strerror(error_) : std::string(); }

private:
    int error_;
    bool reading_;
};

// Bytes that are not a picture the codec can read: "Bitmap image is not
// valid", with ": <path>" when a file was read.
class EInvalidImage : public EPlatformError {
public:
    using EPlatformError::EPlatformError;
};

// Refuses memory the way an allocation beyond the system's means is refused:
// raises EOutOfResources when `wanted` bytes exceed `allowed`. For limits
// that what a file claims must stay within.
inline void RequireMemory(std::uint64_t wanted, std::uint64_t allowed) {
    if (wanted > allowed) throw EOutOfResources();
}

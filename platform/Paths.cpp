/*
 * Splits paths by plain text search and asks the system about the current folder, files and the
 * running program. The splitting functions never touch the disk and share LastDelim and ExtDot, so
 * they agree on where the last part begins. Of the system calls, only SetCurrentDir raises an
 * error; the others report failure as an empty string or false.
 */
#include "platform/Paths.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/PlatformError.h"

namespace {

// Index of the last separator, or npos.
std::size_t LastDelim(std::string_view path, std::string_view delims) { return path.find_last_of(delims); }

// Index of the extension's dot, or npos when the last part has none.
std::size_t ExtDot(std::string_view path, std::string_view delims) {
    const std::size_t dot = path.find_last_of('.');
    if (dot == std::string_view::npos) return dot;
    const std::size_t sep = LastDelim(path, delims);
    // A dot before the last separator belongs to a folder name: in "/a.b/c" the dot is at 2 and
    // the separator at 4, so there is no extension.
    if (sep != std::string_view::npos && sep > dot) return std::string_view::npos;
    return dot;
}

}  // namespace

std::string ExtractFileName(std::string_view path, std::string_view delims) {
    const std::size_t sep = LastDelim(path, delims);
    return std::string(sep == std::string_view::npos ? path : path.substr(sep + 1));
}

std::string ExtractFilePath(std::string_view path, std::string_view delims) {
    const std::size_t sep = LastDelim(path, delims);
    return sep == std::string_view::npos ? std::string() : std::string(path.substr(0, sep + 1));
}

std::string ExtractFileDir(std::string_view path, std::string_view delims) {
    const std::size_t sep = LastDelim(path, delims);
    if (sep == std::string_view::npos) return std::string();
    // The final separator goes, unless it is the first character or follows
    // another separator (a root: "/" stays "/").
    if (sep > 0 && delims.find(path[sep - 1]) == std::string_view::npos) return std::string(path.substr(0, sep));
    return std::string(path.substr(0, sep + 1));
}

std::string ExtractFileExt(std::string_view path, std::string_view delims) {
    const std::size_t dot = ExtDot(path, delims);
    return dot == std::string_view::npos ? std::string() : std::string(path.substr(dot));
}

std::string ChangeFileExt(std::string_view path, std::string_view ext, std::string_view delims) {
    const std::size_t dot = ExtDot(path, delims);
    std::string result(dot == std::string_view::npos ? path : path.substr(0, dot));
    // The new extension is added as given, so it must bring its own dot: "/a/b.sti" with ".bak"
    // gives "/a/b.bak".
    result += ext;
    return result;
}

std::string GetCurrentDir() {
    std::vector<char> buffer(PATH_MAX + 1);
    for (;;) {
        if (::getcwd(buffer.data(), buffer.size()) != nullptr) return std::string(buffer.data());
        // Only ERANGE, a buffer too small, is worth another try with twice the size; other errors,
        // or a buffer already above 1 MiB, give "".
        if (errno != ERANGE || buffer.size() > (1u << 20)) return std::string();
        buffer.resize(buffer.size() * 2);
    }
}

void SetCurrentDir(const std::string& dir) {
    if (dir.empty() || ::chdir(dir.c_str()) != 0) {
        // The error code is taken before the message is built, since that work may change errno.
        // An empty name never reaches chdir and counts as ENOENT.
        const int code = dir.empty() ? ENOENT : errno;
        throw EPlatformError("I/O error " + std::to_string(code) + ": cannot enter folder " + dir + " (" +
                             std::strerror(code) + ")");
    }
}

bool FileExists(const std::string& path) {
    struct stat st {};
    // stat follows links, so a link to a plain file counts, while a folder does not.
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string ExecutablePath() {
    std::vector<char> buffer(PATH_MAX + 1);
    for (;;) {
        const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0) return std::string();
        // readlink cuts a long path silently and adds no final zero. A result that fills the
        // buffer may therefore be cut, and is read again with a larger one.
        if (static_cast<std::size_t>(n) < buffer.size()) return std::string(buffer.data(), static_cast<std::size_t>(n));
        if (buffer.size() > (1u << 20)) return std::string();
        buffer.resize(buffer.size() * 2);
    }
}

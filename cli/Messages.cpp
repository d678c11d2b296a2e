// The complaints of velmora-cli (the texts of the result codes are in
// formats/Results.cpp).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "cli/Commands.h"
#include "cli/ExitStatuses.h"
#include "platform/Text.h"

namespace {
// One flag for the whole process, off until SetNoLimits turns it on. It is a plain bool, so set it
// before other threads read it.
bool noLimits = false;
}  // namespace

void SetNoLimits(bool on) { noLimits = on; }
bool NoLimits() { return noLimits; }

void Complain(const std::string& subject, const std::string& text) {
    // A name from a file may hold control characters: they are escaped, so
    // that no message drives the terminal or forges a line.
    std::fprintf(stderr, "velmora-cli: %s: %s\n", EscapeControls(subject).c_str(), EscapeControls(text).c_str());
}

// Nothing is printed here: the line travels in the result's detail until Report prints it.
TResult Failure(rc code, const std::string& subject, const std::string& text) {
    // Escaped here, so that a line break in a name cannot begin a line.
    return {code, EscapeControls(subject) + ": " + EscapeControls(text)};
}

TResult CodeFailure(const std::string& subject, rc code, const std::string& detail) {
    return Failure(code, subject, detail.empty() ? ResultMessage(code) : ResultMessage(code) + ": " + detail);
}

// Prints one message for each line of the detail, and none when it is empty. For "a\nb" the first
// pass prints "a" and moves to 2, the second finds no break, prints "b" and ends.
rc Report(const TResult& result) {
    std::size_t from = 0;
    while (from < result.detail.size()) {
        std::size_t to = result.detail.find('\n', from);
        if (to == std::string::npos) to = result.detail.size();
        std::fprintf(stderr, "velmora-cli: %s\n", EscapeControls(result.detail.substr(from, to - from)).c_str());
        from = to + 1;
    }
    return result.code;
}

void NoteUnmatched(const TStiEditor& editor, const std::string& hint) {
    for (const TUnmatchedPixels& u : editor.Unmatched)
        Complain(u.picture, std::to_string(u.pixels) + (u.pixels == 1 ? " pixel" : " pixels") +
                                " found no colour of the palette and became see-through (" + hint + ")");
}

TResult WhyCannotRead(const std::string& path, rc otherwise) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        // errno is copied at once, as later calls may change it.
        const int error = errno;
        return {ResultOfSystemError(error, otherwise), std::string("cannot be read: ") + std::strerror(error)};
    }
    // The type is tested before the open below, since opening a FIFO or a device can block or have
    // effects of its own.
    if (S_ISDIR(st.st_mode)) return {rc::kNotPlainFile, "cannot be read: it is a folder (Is a directory)"};
    if (S_ISFIFO(st.st_mode)) return {rc::kNotPlainFile, "cannot be read: it is a FIFO, not a plain file"};
    if (S_ISSOCK(st.st_mode)) return {rc::kNotPlainFile, "cannot be read: it is a socket, not a plain file"};
    if (!S_ISREG(st.st_mode)) return {rc::kNotPlainFile, "cannot be read: it is a device, not a plain file"};
    // O_NONBLOCK keeps the open from hanging should a FIFO have taken the path's place since stat.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        return {ResultOfSystemError(error, otherwise), std::string("cannot be read: ") + std::strerror(error)};
    }
    ::close(fd);
    // The file opens, so the system names no cause and the caller's code stands.
    return {otherwise, ResultMessage(otherwise)};
}

TResult NotWritten(const std::string& path) {
    // Call this straight after the failed write: it reads errno before anything else can change
    // it. With errno 0 the general message is used.
    const int error = errno;
    return Failure(
        ResultOfSystemError(error, rc::kCannotWrite), path,
        error != 0 ? std::string("cannot be written: ") + std::strerror(error) : ResultMessage(rc::kCannotWrite));
}

rc ComplainNotWritten(const std::string& path) { return Report(NotWritten(path)); }

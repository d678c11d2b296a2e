// Writing files: the one routine by which every writer of the program
// replaces a file's content, the one loop that writes bytes to a
// descriptor, the undoing of a write that was killed halfway, and the lock
// an edit holds on its file.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "platform/PlatformError.h"

// Writes every byte to the descriptor, going on after interrupted and short
// writes. False when a write fails (errno says why); never raises.
bool WriteAll(int fd, std::span<const std::uint8_t> bytes);
bool WriteAll(int fd, std::span<const char> bytes);

// Writes a file's new content to the descriptor it is given, from its start;
// false when a write failed. It may be called a second time, and must then
// write the same content again from the start.
using TContentWriter = std::function<bool(int fd)>;

// What a replaced file's content is worth. A file the user keeps (an edited
// image, a saved picture, the settings) is synced to the disk before it
// replaces the old one, and a symbolic link at its name is written through. A
// file made again from another that stays (a page or entry unpacked by
// extract, a sheet) is not synced, and a symbolic link at its name is
// replaced, never written through: a crash can cost only what one more
// extract makes anew, and syncing thousands of pages one by one would take
// most of the time.
// - kRemade (a sheet, its JSON): a new file appears whole under its name or
//   not at all.
// - kRemadePage (one of many pages or entries): a new file is written straight
//   under its name (open, write, close), and removed again when the write
//   does not complete; only a kill while it is written can leave it short,
//   and the next extract replaces it.
enum class TDurability { kKept, kRemade, kRemadePage };

// Replaces the content of the file that `path` names, so that neither a
// failure nor a kill at any moment leaves a truncated or half-written file
// (only TDurability::kRemadePage allows a short new page after a kill):
// - A symbolic link is followed for a file of TDurability::kKept: the link
//   stays, the file it points at gets the content (a link to no file creates
//   that file). A remade file replaces a link at its name by itself.
// - A file the user may not write is refused, as opening it for writing is.
// - The new content goes to an unnamed file in the same folder (O_TMPFILE;
//   where the file system has none, a temporary file with a short hidden
//   name), which is named and renamed over the file only when every byte has
//   been written (and synced, when it replaces an existing file of
//   TDurability::kKept). The file keeps its mode, owner and group; a new file
//   gets the usual mode (0666 less the umask).
// - Where a new file cannot stand in for the file without changing what it
//   is (a file with other hard links, a folder that takes no new file, an
//   owner or group that cannot be given to a new file), the file is written
//   in place: a complete copy of its old bytes is written first to a journal
//   (beside the file, or in the user's cache folder when the folder takes no
//   new file), synced, and dropped once the new content is in. A write that
//   fails puts the old bytes back; a kill leaves the journal, and the next
//   open of the file (RecoverInterruptedWrite) puts them back.
// - What is not a plain file (a device, a pipe with a reader) is written
//   straight; a pipe without a reader is refused instead of waited for.
// - A file-size limit (SIGXFSZ) fails the write like a full disk does: the
//   first call ignores the signal for the process (when it is at its default),
//   so the process is never killed by it.
// Raises EFileError "Cannot create file <path>" when the file may not be
// written or no file can be made under that name, and "Cannot write file
// <path>" when the write does not complete (the old content, or no file,
// stays).
void ReplaceFile(const std::string& path, const TContentWriter& write, TDurability durability = TDurability::kKept);
void ReplaceFileContents(const std::string& path, std::span<const char> bytes,
                         TDurability durability = TDurability::kKept);
void ReplaceFileContents(const std::string& path, std::span<const std::uint8_t> bytes,
                         TDurability durability = TDurability::kKept);

// The same for the file `leaf` (one name, no "/") in the folder open as
// `folderFd`, as a remade file: a link at the name is replaced, never
// followed. `shown` is the path named in errors.
void ReplaceFileAt(int folderFd, const std::string& leaf, const std::string& shown, const TContentWriter& write,
                   TDurability durability);

// Ignores SIGXFSZ for the process when it is at its default (once; again in
// a forked child), so that a file-size limit fails a write with EFBIG.
void IgnoreFileSizeSignal();

// Puts back the old content of the file open as `fd` (named `path`) when a
// write in place was killed before it completed and its journal is still
// there, and removes the hidden name a replacement of it killed between
// linkat and rename left. Quiet: a journal that cannot be used is left
// alone. A journal that a running write holds is not touched.
void RecoverInterruptedWrite(const std::string& path, int fd);

// An advisory lock on a file being edited (flock on its open file
// description), held from before the file is read until the edited file has
// replaced it. A second edit of the same file waits for the first, then
// works on the first edit's result. Readers take none.
class EFileBusy : public EFileError {
public:
    using EFileError::EFileError;
};
class TEditLock {
public:
    // Locks the file that `path` names (links followed). A missing file, or
    // one that cannot be opened, takes no lock (the edit's own open then
    // fails). Waits at most `waitMs` for another edit; raises EFileBusy
    // "<path> is being edited by another program" after that.
    TEditLock(const std::string& path, int waitMs);
    ~TEditLock();
    TEditLock(const TEditLock&) = delete;
    TEditLock& operator=(const TEditLock&) = delete;
    bool Held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// The file a chain of symbolic links starting at `path` ends at (the path
// itself when it is no link); a link to nothing gives the name it points at.
// Raises EFileError "Cannot create file <path>" for a chain that does not
// end (more than 40 links).
std::string FollowLinks(const std::string& path);

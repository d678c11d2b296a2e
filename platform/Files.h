// Writing files: the one routine by which every writer of the program
// replaces a file's content, and the one loop that writes bytes to a
// descriptor.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>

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
// replaces the old one. A file made again from another that stays (a page or
// entry unpacked by extract, a sheet) is not, and a new one is written straight
// under its name: a crash can cost only what one more extract makes anew,
// and syncing or renaming thousands of pages one by one would take most of
// the time.
enum class TDurability { kKept, kRemade };

// Replaces the content of the file that `path` names, so that a failure never
// leaves a truncated or half-written file:
// - A symbolic link is followed: the link stays, the file it points at gets
//   the content (a link to no file creates that file).
// - A file the user may not write is refused, as opening it for writing is.
// - The new content goes to a temporary file with a short hidden name in the
//   same folder, which is renamed over the file only when every byte has been
//   written (and synced, when it replaces an existing file of
//   TDurability::kKept). The file keeps its mode, owner and group; a new file
//   gets the usual mode (0666 less the umask).
// - A new file of TDurability::kRemade is written under its own name, and
//   removed again when the write does not complete.
// - Where a temporary file cannot stand in for the file without changing what
//   it is (a file with other hard links, a folder that takes no new file, an
//   owner or group that cannot be given to a new file), the file is written
//   in place: its old bytes are held first and put back if the write fails.
// - What is not a plain file (a device, a pipe with a reader) is written
//   straight; a pipe without a reader is refused instead of waited for.
// - A file-size limit (SIGXFSZ) fails the write like a full disk does; the
//   signal is ignored while the routine writes, so the process is not killed.
// Raises EFileError "Cannot create file <path>" when the file may not be
// written or no file can be made under that name, and "Cannot write file
// <path>" when the write does not complete (the old content, or no file,
// stays).
void ReplaceFile(const std::string& path, const TContentWriter& write, TDurability durability = TDurability::kKept);
void ReplaceFileContents(const std::string& path, std::span<const char> bytes,
                         TDurability durability = TDurability::kKept);
void ReplaceFileContents(const std::string& path, std::span<const std::uint8_t> bytes,
                         TDurability durability = TDurability::kKept);

// The file a chain of symbolic links starting at `path` ends at (the path
// itself when it is no link); a link to nothing gives the name it points at.
// Raises EFileError "Cannot create file <path>" for a chain that does not
// end (more than 40 links).
std::string FollowLinks(const std::string& path);

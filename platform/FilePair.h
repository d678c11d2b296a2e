// Two files that belong together (a sheet picture and its JSON) replaced
// as one: both get their new content or both keep their old.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "platform/PlatformError.h"

// Replaces the content of `firstPath` and of `secondPath` as files made
// again from another (TDurability::kRemade in platform/Files.h: not synced,
// a symbolic link at a name is replaced by the file). Both contents are
// written whole to unnamed files in their folders before either name
// changes; the first is then renamed over its name, the second over its
// own, and when that fails the first name is given its old file back. So
// a failure (a full disk, a folder that takes no file, a rename refused)
// leaves both old files, or no file where there was none. A kill between
// the two renames can leave the first new and the second old; a sheet's
// JSON records its sheet's pixels for that reason. A name that is not a
// plain file (a device, a pipe) is written straight, after the other.
// Raises EFileError "Cannot create file <path>: <reason>" or "Cannot write
// file <path>: <reason>" (the system's reason).
void ReplaceFilePair(const std::string& firstPath, std::span<const std::uint8_t> first, const std::string& secondPath,
                     std::span<const std::uint8_t> second);

// Replacing a file's whole content safely.
#pragma once

#include <span>
#include <string>

// Writes `bytes` to a new file beside `path` and renames it over `path` only
// when every byte has been written, so a failure never leaves a truncated or
// half-written file: the old file (or none) stays. A file replaced keeps its
// permissions; a new one gets the usual ones. A name taken by a link is
// replaced, not written through. Raises EPlatformError "Cannot create file
// <path>" when no file can be made under that name, and "Cannot write file
// <path>" when the write does not complete.
void ReplaceFileContents(const std::string& path, std::span<const char> bytes);

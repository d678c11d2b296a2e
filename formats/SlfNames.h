// Entry names of SLF libraries: which names a library may hold, the name
// the game looks a file up by, and the wildcards of the library commands.
#pragma once

#include <string>
#include <string_view>

// Why `name` (an entry name, "\" between folders) cannot be written as an
// entry, or "" when it can: it must be valid UTF-8 of 1..255 bytes (the
// field keeps a zero after it), hold no control byte, and be a relative path
// of non-empty folder names other than "." and "..".
std::string SlfEntryNameProblem(std::string_view name);

// The name the game looks a file up by: ASCII letters in lower case, "\"
// read as "/". Two entries of one lookup name are one file to the game.
std::string SlfLookupName(std::string_view name);

// The key a library's index is sorted by: ASCII letters in lower case, the
// rest ("\\" too) as stored.
std::string SlfSortKey(std::string_view name);

// Whether `name` matches `pattern` as the library commands match: letter
// case ignored, "/" and "\" alike, "*" any run of characters (folder
// separators too), "?" one character (a whole UTF-8 sequence).
bool SlfNameMatches(std::string_view pattern, std::string_view name);
// Whether `pattern` holds a wildcard.
bool SlfHasWildcard(std::string_view pattern);

// "/" in a name given on the command line becomes the library's "\".
std::string SlfBackslashed(std::string_view name);

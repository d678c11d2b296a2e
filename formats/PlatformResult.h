// The failures that the platform raises, turned into the result code of
// their cause (a missing file, no permission, a folder or FIFO where a file
// is wanted, a full disk, ...), so that the code that catches them at its
// edge (formats/, velmora-cli's main) gives a cause one code everywhere.
#pragma once

#include <exception>
#include <string>

#include "formats/Results.h"

// The result code of the cause of a platform error (EFileError's system
// error, EOutOfResources, EInvalidImage, EFileBusy, std::bad_alloc), with
// the message that says what happened to which file and the system's
// reason ("Cannot write file out.bmp: No space left on device").
TResult ResultOfPlatformError(const std::exception& error);
// The result code of a system error number met on `access`
// (rc::kCannotReadInput or rc::kCannotWrite for an error without a cause
// of its own).
rc ResultOfSystemError(int error, rc otherwise);

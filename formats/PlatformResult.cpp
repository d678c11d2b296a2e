// The result codes of platform errors (PlatformResult.h).
#include "formats/PlatformResult.h"

#include <cerrno>
#include <new>

#include "platform/Files.h"
#include "platform/Pcx.h"
#include "platform/PlatformError.h"
#include "platform/Text.h"

// Turns exceptions from platform code into a result code and a message. ResultOfPlatformError goes
// by the exception's type, and for file errors passes the system's error number on to
// ResultOfSystemError. There `otherwise` is the answer for numbers without a case of their own.
rc ResultOfSystemError(int error, rc otherwise) {
    switch (error) {
        case ENOENT:
            return rc::kFileNotFound;
        case EACCES:
        case EPERM:
        case EROFS:
            return rc::kPermissionDenied;
        case EISDIR:
        case ENXIO:  // a FIFO that no program reads
        case ENODEV:
            return rc::kNotPlainFile;
        case ENOSPC:
        case EDQUOT:
            return rc::kDiskFull;
        case ENOMEM:
            return rc::kOutOfMemory;
        default:
            return otherwise;
    }
}

// The order of the tests decides: an error that is both EFileBusy and EFileError is reported as
// busy. Memory errors share one fixed message, whichever type was raised.
TResult ResultOfPlatformError(const std::exception& error) {
    if (dynamic_cast<const std::bad_alloc*>(&error) || dynamic_cast<const EOutOfResources*>(&error))
        return {rc::kOutOfMemory, EOutOfResources().what()};
    if (const auto* busy = dynamic_cast<const EFileBusy*>(&error)) return {rc::kFileBusy, EscapeControls(busy->what())};
    if (const auto* file = dynamic_cast<const EFileError*>(&error)) {
        // The fallback depends on the direction: ENOSPC gives kDiskFull either way, but EIO, which
        // has no case, gives kCannotReadInput when reading and kCannotWrite when writing.
        const rc otherwise = file->Reading() ? rc::kCannotReadInput : rc::kCannotWrite;
        const std::string reason = file->Reason();
        return {ResultOfSystemError(file->Error(), otherwise),
                EscapeControls(std::string(file->what()) + (reason.empty() ? "" : ": " + reason))};
    }
    if (const auto* pcx = dynamic_cast<const EPcxError*>(&error)) {
        switch (pcx->Kind()) {
            case TPcxFault::kNotPcx:
                return {rc::kNotPcx, EscapeControls(pcx->what())};
            case TPcxFault::kUnsupported:
                return {rc::kPcxDepth, EscapeControls(pcx->what())};
            default:
                return {rc::kBadPcx, EscapeControls(pcx->what())};
        }
    }
    // A picture the codecs cannot read or write as it is.
    return {rc::kInvalidPicture, EscapeControls(error.what())};
}

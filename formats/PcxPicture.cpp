// PCX pictures read for showing, their failures as result codes.
#include "formats/PcxPicture.h"

#include "platform/Paths.h"
#include "platform/PlatformError.h"
#include "platform/Text.h"

// Recognises PCX names and turns the codec's exceptions into result codes, so that callers test a
// TResult.
bool IsPcxName(const std::string& name) { return SameText(ExtractFileExt(name), ".pcx"); }

rc PcxFaultResult(TPcxFault fault) {
    switch (fault) {
        case TPcxFault::kNotPcx:
            return rc::kNotPcx;
        case TPcxFault::kDamaged:
            return rc::kBadPcx;
        case TPcxFault::kUnsupported:
            return rc::kPcxDepth;
    }
    return rc::kBadPcx;
}

// `into` is assigned only after LoadPcxFile returns, so a failed load leaves the earlier picture
// in place. Exceptions other than the two caught here pass on to the caller.
TResult LoadPcxPicture(const std::string& path, TPcxImage& into) {
    try {
        into = LoadPcxFile(path);
    } catch (const EPcxError& e) {
        return {PcxFaultResult(e.Kind()), e.what()};
    } catch (const EFileError& e) {
        return {rc::kCannotOpenPicture, e.what()};
    }
    return {};
}

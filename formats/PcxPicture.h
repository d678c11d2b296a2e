// PCX pictures read for showing (the viewer, its gallery, the thumbnailer):
// the platform's PCX codec with its errors turned into result codes.
#pragma once

#include <string>

#include "formats/Results.h"
#include "platform/Pcx.h"

// True for a name ending in ".pcx", in any letter case.
bool IsPcxName(const std::string& name);

// Reads the PCX file `path` into `into`: rc::kOk; rc::kCannotOpenPicture
// when the file cannot be opened or read; rc::kNotPcx when it does not begin
// as a PCX header does; rc::kBadPcx when its bytes cannot hold what its
// header claims (x-max below x-min, more pixels than a bitmap holds, a
// stream or palette cut short); rc::kPcxDepth for a depth or plane
// count that is not read. The detail is the codec's message, which names
// the file. Raises EOutOfResources when the memory is not there.
TResult LoadPcxPicture(const std::string& path, TPcxImage& into);

// The result code of a fault of the codec.
rc PcxFaultResult(TPcxFault fault);

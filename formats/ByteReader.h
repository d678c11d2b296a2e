// The byte reader and writers live in platform/Bytes.h, where the platform's
// codecs use them too; this name stays for the files that include it.
#pragma once

#include "platform/Bytes.h"

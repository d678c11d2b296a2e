// Shows a result code in test messages and failed assertions as its number
// and text, "7 (not an STI image ...)", where gtest would show the bytes of
// an enumeration.
#pragma once

#include <ostream>

#include "formats/Results.h"

inline std::ostream& operator<<(std::ostream& os, rc code) {
    return os << ExitStatus(code) << " (" << ResultMessage(code) << ")";
}

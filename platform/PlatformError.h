// The one exception type of the platform layer. The program's own code never
// throws: it returns result codes. Only the platform raises, and the message
// is the platform's own ("Cannot create file %s", "Unable to write to %s", ...).
#pragma once

#include <stdexcept>
#include <string>

class EPlatformError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

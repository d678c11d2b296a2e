// One libFuzzer target; FUZZ_TARGET (set by fuzz/CMakeLists.txt) names the
// harness function of fuzz/Harness.h or fuzz/ReaderHarness.h that it runs.
#include "fuzz/Harness.h"
#include "fuzz/ReaderHarness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::FUZZ_TARGET(fuzz::TInput(data, size));
    return 0;
}

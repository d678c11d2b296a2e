// Replays inputs through one image reader's fuzz harness without libFuzzer:
// every file named goes through it (FUZZ_TARGET names the function of
// ReaderHarness.h); a crash, a sanitizer report or a broken promise fails.
// Prints "N passed, 0 failed" after the last.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "fuzz/ReaderHarness.h"

int main(int argc, char** argv) {
    int passed = 0;
    for (int i = 1; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "cannot read %s\n", argv[i]);
            return 1;
        }
        const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        fuzz::FUZZ_TARGET(fuzz::TInput(bytes.data(), bytes.size()));
        ++passed;
    }
    std::printf("%d passed, 0 failed\n", passed);
    return passed > 0 ? 0 : 1;
}

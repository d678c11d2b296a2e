// Every input the fuzz targets ever failed on (tests/fuzz-crashes/TARGET/)
// and every seed (fuzz/corpus/TARGET/) goes through the target's harness
// again, in every build: a crash, a sanitizer report or a broken promise
// (the harness aborts) fails the test.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "fuzz/Harness.h"
#include "support/Fixtures.h"

// In the target's own namespace, where GoogleTest looks for it.
namespace fuzz {
std::ostream& operator<<(std::ostream& os, const TTarget& t) { return os << t.name; }
}  // namespace fuzz

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> Inputs(const std::string& folder) {
    std::vector<fs::path> files;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec))
        if (e.is_regular_file() && e.path().filename().string().front() != '.') files.push_back(e.path());
    return files;
}

class FuzzReplay : public ::testing::TestWithParam<fuzz::TTarget> {};

TEST_P(FuzzReplay, KeptInputsAndSeedsRunClean) {
    const fuzz::TTarget& target = GetParam();
    const std::string name(target.name);
    const std::vector<fs::path> seeds = Inputs(std::string(VELMORA_SOURCE_DIR) + "/fuzz/corpus/" + name);
    EXPECT_FALSE(seeds.empty()) << "no seeds for " << name;
    std::vector<fs::path> inputs = Inputs(std::string(VELMORA_SOURCE_DIR) + "/tests/fuzz-crashes/" + name);
    inputs.insert(inputs.end(), seeds.begin(), seeds.end());
    for (const fs::path& input : inputs) {
        SCOPED_TRACE(input.string());
        const fx::Bytes bytes = fx::ReadFile(input.string());
        target.run(bytes);
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzReplay, ::testing::ValuesIn(fuzz::kTargets),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

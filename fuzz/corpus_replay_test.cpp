// The kept fuzz corpus, replayed through the fuzz targets' checks on every test run.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "patch_checks.h"
#include "text_checks.h"

namespace sheaf::fuzzing {
namespace {

namespace fs = std::filesystem;

TEST(FuzzCorpusReplayTest, EveryKeptInputPassesItsCheck) {
  const std::vector<std::pair<const char*, std::string (*)(std::string_view)>> targets = {
      {"text_read", CheckReading},
      {"text_round_trip", CheckRoundTrip},
      {"patch_check", CheckPatchParse},
      // The line ends of the reading corpus try the patch check's own line split as well.
      {"text_read", CheckPatchParse}};
  for (const auto& [target, check] : targets) {
    std::vector<fs::path> inputs;
    for (const auto& entry : fs::directory_iterator(fs::path(SHEAF_FUZZ_CORPUS) / target)) {
      inputs.push_back(entry.path());
    }
    std::sort(inputs.begin(), inputs.end());
    EXPECT_GE(inputs.size(), 10u) << target;
    for (const fs::path& input : inputs) {
      std::ifstream in(input, std::ios::binary);
      const std::string bytes(std::istreambuf_iterator<char>(in), {});
      EXPECT_EQ(check(bytes), "") << input;
    }
  }
}

}  // namespace
}  // namespace sheaf::fuzzing

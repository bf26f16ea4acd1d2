#include "cli/progress_line.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace sheaf {
namespace {

using std::chrono::milliseconds;

struct Step {
  int at_ms;         // when an update comes; -1: the line is cleared
  uint64_t found;    // of the update
  uint64_t done;     // of the update; 0: still finding
  std::string text;  // what standard error gets
};

struct LineCase {
  const char* name;
  bool terminal;
  std::vector<Step> steps;
};

const LineCase kCases[] = {
    // Nothing before a tenth of a second, then at most one line a tenth, a shorter one padded
    // over the longer; cleared at the end.
    {"OnATerminal",
     true,
     {{50, 7, 0, ""},
      {100, 120, 0, "\rfound 120 patches"},
      {150, 121, 0, ""},
      {199, 122, 0, ""},
      {200, 123, 1, "\rstaged 1 of 123 patches"},
      {300, 9, 0, "\rfound 9 patches" + std::string(8, ' ')},
      {-1, 0, 0, "\r" + std::string(23, ' ') + "\r"},
      {-1, 0, 0, ""}}},
    {"ClearedBeforeAnythingShows", true, {{99, 1, 0, ""}, {-1, 0, 0, ""}}},
    {"ElsewhereNothing", false, {{100, 5, 0, ""}, {500, 5, 5, ""}, {-1, 0, 0, ""}}},
};

class ProgressLineTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(ProgressLineTest, ShowsAtMostTenLinesASecondAndClearsThem) {
  std::ostringstream err;
  ProgressLine::Clock::time_point now{};
  ProgressLine line(err, GetParam().terminal, false, [&now] { return now; });
  for (const Step& step : GetParam().steps) {
    SCOPED_TRACE(step.at_ms);
    err.str("");
    if (step.at_ms < 0) {
      line.Clear();
    } else {
      now = ProgressLine::Clock::time_point(milliseconds(step.at_ms));
      line.Update(
          {step.done ? Progress::Stage::kDoing : Progress::Stage::kFinding, step.found, step.done});
    }
    EXPECT_EQ(err.str(), step.text);
  }
}

INSTANTIATE_TEST_SUITE_P(Cli, ProgressLineTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ProgressLineTest, ACheckSaysWhatItRead) {
  std::ostringstream err;
  ProgressLine::Clock::time_point now{};
  ProgressLine line(err, true, true, [&now] { return now; });
  now += milliseconds(100);
  line.Update({Progress::Stage::kDoing, 40, 3});
  EXPECT_EQ(err.str(), "\rread 3 of 40 patches");
}

}  // namespace
}  // namespace sheaf

// The progress bar of the long steps: drawn on standard error only when it is
// a terminal and -q is not given, and blanked before the results are written.
#include <gtest/gtest.h>

#include <sstream>

#include "cli/progress_bar.h"
#include "cli/run_command_line.h"
#include "support/scenario.h"

namespace errscope::testing {
namespace {

std::string runWithTerminal(std::vector<const char*> args, bool terminal) {
  const std::string trees = examplesDir() + "/trees.dat";
  args.insert(args.begin(), "errscope");
  args.push_back(trees.c_str());
  std::ostringstream out, err;
  EXPECT_EQ(RunCommandLine(static_cast<int>(args.size()), args.data(), out, err, terminal), 0);
  return err.str();
}

TEST(ProgressBar, DrawnForEachLongStepOnlyOnATerminalAndNotWithQuiet) {
  const std::string drawn = runWithTerminal({"-s", "3", "-t", "1"}, true);  // the absolute errors take the jackknife
  for (const char* step : {"reading", "sorting", "correlation", "jackknife"}) {
    SCOPED_TRACE(step);
    EXPECT_NE(drawn.find(std::string("\r") + step), std::string::npos) << drawn;
  }
  EXPECT_NE(drawn.find("[########################################] 100%"), std::string::npos);
  // The line is blanked at the end, so the results start on a clean line.
  EXPECT_EQ(drawn.substr(drawn.size() - 74), "\r" + std::string(72, ' ') + "\r");
  EXPECT_EQ(runWithTerminal({"-s", "3", "-t", "1"}, false), "");
  EXPECT_EQ(runWithTerminal({"-q", "-s", "3", "-t", "1"}, true), "");
}

TEST(ProgressBar, RedrawsOnlyWhenThePercentageChanges) {
  std::ostringstream out;
  {
    ProgressBar bar(out, true);
    bar.start("jackknife", 100000);
    for (std::size_t i = 1; i <= 100000; ++i) bar.update(i);
  }
  const std::string text = out.str();
  std::size_t draws = 0;
  for (std::size_t at = text.find("\rjackknife"); at != std::string::npos; at = text.find("\rjackknife", at + 1))
    ++draws;
  EXPECT_EQ(draws, 101u);  // 0 % to 100 %
}

}  // namespace
}  // namespace errscope::testing

#pragma once
// A terminal that accepts every redraw and draws nothing, so a benchmark over
// it times the stage and its screen-model updates only.  It has no input.
// With progressShown off it shows no redraws of long work, as the stream
// terminal: the progress lines are then kept, not drawn.
#include <optional>
#include <string>

#include "console/terminal.h"

namespace errscope::bench {

class NullTerminal : public Terminal {
 public:
  std::optional<std::string> readLine(Screen&) override { return std::nullopt; }
  bool waitKey(const Screen&) override { return false; }
  void present(const Screen&, bool) override {}
  bool showsProgress() const override { return progressShown; }
  bool redirected() const override { return true; }
  void finish(const Screen&) override {}

  bool progressShown = true;
};

}  // namespace errscope::bench

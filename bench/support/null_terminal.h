#pragma once
// A terminal that accepts every redraw and draws nothing, so a benchmark over
// it times the stage and its screen-model updates only.  It has no input.
#include <optional>
#include <string>

#include "console/terminal.h"

namespace errscope::bench {

class NullTerminal : public Terminal {
 public:
  std::optional<std::string> readLine(Screen&) override { return std::nullopt; }
  bool waitKey(const Screen&) override { return false; }
  void present(const Screen&, bool) override {}
  bool redirected() const override { return true; }
  void finish(const Screen&) override {}
};

}  // namespace errscope::bench

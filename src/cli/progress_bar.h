#pragma once
// The progress bar of the long steps (count, sort, correlation, jackknife),
// drawn on one line of standard error when it is a terminal.
#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>

namespace errscope {

class ProgressBar {
 public:
  // A disabled bar draws nothing.
  ProgressBar(std::ostream& out, bool enabled) : out_(out), enabled_(enabled) {}
  ~ProgressBar() { finish(); }
  ProgressBar(const ProgressBar&) = delete;
  ProgressBar& operator=(const ProgressBar&) = delete;

  // A new step; with a total of 0 the bar shows a running count instead.
  void start(std::string_view step, std::size_t total);
  // Redrawn only when the shown percentage (or, for a count, the thousands) changes.
  void update(std::size_t done);
  // Blanks the line.
  void finish();

 private:
  void draw(std::size_t done);

  std::ostream& out_;
  bool enabled_;
  bool shown_ = false;
  std::string step_;
  std::size_t total_ = 0;
  std::size_t lastMark_ = static_cast<std::size_t>(-1);
};

}  // namespace errscope

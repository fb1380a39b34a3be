/*
 * Rewrites one fixed-width line in place after a carriage return: start() draws it, update()
 * redraws it when its mark moves, and finish() blanks it.
 */
#include "cli/progress_bar.h"

namespace errscope {

namespace {
constexpr std::size_t BarWidth = 40;
constexpr std::size_t LineWidth = 72;
}  // namespace

void ProgressBar::start(std::string_view step, std::size_t total) {
  step_ = step;
  total_ = total;
  lastMark_ = static_cast<std::size_t>(-1);
  draw(0);
}

void ProgressBar::update(std::size_t done) {
  if (!enabled_) return;
  // Of 3000, done values 30 to 59 all give mark 1, so they share one redraw.
  const std::size_t mark = total_ == 0 ? done / 1000 : done * 100 / total_;
  if (mark != lastMark_) draw(done);
}

void ProgressBar::draw(std::size_t done) {
  if (!enabled_) return;
  std::string line = step_;
  line.resize(14, ' ');
  if (total_ == 0) {
    lastMark_ = done / 1000;
    line += std::to_string(done);
  } else {
    const std::size_t percent = done * 100 / total_;
    lastMark_ = percent;
    // 25 of 200 fills 25 * 40 / 200 = 5 cells. done must not pass total, as BarWidth - filled is
    // unsigned.
    const std::size_t filled = done * BarWidth / total_;
    line += "[" + std::string(filled, '#') + std::string(BarWidth - filled, ' ') + "] " + std::to_string(percent) + "%";
  }
  line.resize(LineWidth, ' ');
  out_ << '\r' << line << std::flush;
  shown_ = true;
}

void ProgressBar::finish() {
  // A repeated call, such as the destructor's, writes nothing.
  if (!shown_) return;
  out_ << '\r' << std::string(LineWidth, ' ') << '\r' << std::flush;
  shown_ = false;
}

}  // namespace errscope

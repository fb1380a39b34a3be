#include "console/stream_terminal.h"

#include <cerrno>

#include "screen/cp437.h"

namespace errscope {

std::string RenderFrame(const Screen& screen) {
  std::string frame, pendingRows;
  for (int r = 1; r <= Screen::Rows; ++r) {
    int last = Screen::Cols;
    while (last > 0 && (screen.cell(r, last).ch == ' ' || screen.cell(r, last).ch == 0)) --last;
    if (last == 0) {  // empty so far: kept only if a later row has text
      pendingRows.push_back('\n');
      continue;
    }
    frame += pendingRows;
    pendingRows.clear();
    for (int c = 1; c <= last; ++c) cp437::AppendUtf8(frame, cp437::Glyph(screen.cell(r, c).ch));
    frame.push_back('\n');
  }
  frame += "\f\n";
  return frame;
}

std::optional<std::string> StreamTerminal::readLine(Screen& screen) {
  using Traits = std::istream::traits_type;
  std::string line;
  bool any = false;
  for (;;) {
    const int c = in_.get();
    if (c == Traits::eof()) break;
    any = true;
    if (c == '\n') break;
    if (c == '\r') {
      if (in_.peek() == '\n') in_.get();
      break;
    }
    line.push_back(static_cast<char>(c));
  }
  if (!any) return std::nullopt;
  screen.printRaw(line);
  return line;
}

bool StreamTerminal::waitKey(const Screen&) {
  const int c = in_.get();
  if (c == std::istream::traits_type::eof()) return false;
  if (c == '\r' && in_.peek() == '\n') in_.get();
  return true;
}

void StreamTerminal::present(const Screen& screen, bool force) {
  if (!force) return;
  if (onWait) onWait(screen);
  writeFrame(screen);
}

void StreamTerminal::finish(const Screen& screen) { writeFrame(screen); }

void StreamTerminal::writeFrame(const Screen& screen) {
  errno = 0;
  out_ << RenderFrame(screen);
  out_.flush();
  if (!out_ && outputError_ == 0) outputError_ = errno != 0 ? errno : EIO;
  out_.clear();
}

}  // namespace errscope

#include "console/console.h"

#include <chrono>
#include <ctime>
#include <string>
#include <thread>

#include "format/answer_parser.h"
#include "core/fatal_error.h"

namespace errscope {

float SystemClock() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t seconds = system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&seconds, &local);
  const auto centis = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000 / 10;
  const long total = (local.tm_hour * 3600L + local.tm_min * 60L + local.tm_sec) * 100L + centis;
  return static_cast<float>(static_cast<long double>(total) / 100);
}

std::string Console::readAnswer(std::string_view prompt, bool marker) {
  screen_.printRaw(prompt);
  if (marker) screen_.printRaw("? ");
  terminal_.present(screen_, true);
  auto line = terminal_.readLine(screen_);
  if (!line) Fail(msg::InputPastEnd);
  screen_.endLine();
  return *line;
}

void Console::refuse(bool overflow) {
  screen_.endLine();
  if (overflow) screen_.print("Overflow", End::Line);
  screen_.print("Redo from start", End::Line);
}

std::string Console::inputText(std::string_view prompt, bool marker) {
  for (;;) {
    const TextAnswer answer = ParseTextAnswer(readAnswer(prompt, marker));
    if (answer.refusal == Refusal::None) return answer.text;
    refuse(answer.refusal == Refusal::Overflow);
  }
}

float Console::inputNumber(std::string_view prompt, bool marker) {
  for (;;) {
    const NumberAnswer answer = ParseNumericAnswer(readAnswer(prompt, marker));
    if (answer.refusal == Refusal::None) return answer.value;
    refuse(answer.refusal == Refusal::Overflow);
  }
}

std::int16_t Console::inputWhole(std::string_view prompt, bool marker) {
  for (;;) {
    const WholeAnswer answer = ParseWholeAnswer(readAnswer(prompt, marker));
    if (answer.refusal == Refusal::None) return answer.value;
    refuse(answer.refusal == Refusal::Overflow);
  }
}

void Console::endLineInPlace() {
  if (row() < Screen::TextRows)
    endLine();
  else
    locateCol(1);
}

void Console::eraseRowsAbove(int count, int width) {
  const std::string line(static_cast<std::size_t>(width), ' ');
  for (int k = 0; k < count; ++k) {
    locate(row() - 1, 1);
    printLine(line);
    locate(row() - 1, 1);
  }
}

namespace {

// A message that stands on its own, cut at blanks into rows of at most 79
// characters (a row of 80 followed by a line end would leave an empty row).
void PrintWrapped(Screen& screen, std::string_view text) {
  constexpr std::size_t Width = 79;
  while (text.size() > Width) {
    std::size_t cut = text.rfind(' ', Width);
    if (cut == std::string_view::npos || cut == 0) cut = Width;
    screen.print(text.substr(0, cut), End::Line);
    text.remove_prefix(cut);
    if (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  }
  screen.print(text, End::Line);
}

}  // namespace

void Console::showFatalError(std::string_view message, std::string_view location) {
  screen_.endLine();
  if (location.empty())
    PrintWrapped(screen_, message);
  else
    screen_.print(std::string(message) + std::string(location), End::Line);
  if (terminal_.redirected()) return;
  screen_.endLine();
  screen_.print("Hit any key to return to system");
  terminal_.present(screen_, true);
  // A short pause, then keys typed ahead are dropped so a key pressed while
  // the program was busy does not skip the message.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  terminal_.discardPendingInput();
  terminal_.waitKey(screen_);
  screen_.endLine();
}

void Console::keyWait() {
  terminal_.present(screen_, true);
  if (!terminal_.waitKey(screen_)) Fail(msg::InputPastEnd);
}

}  // namespace errscope

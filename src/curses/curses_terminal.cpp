#include "curses/curses_terminal.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <clocale>
#include <csignal>
#include <cwchar>
#include <stdexcept>
#include <vector>

#include "console/cp437.h"

// Function forms only: curses' macros (clear, erase, move, refresh …) would
// otherwise rewrite member calls of the same names.
#define NCURSES_NOMACROS 1
#define NCURSES_WIDECHAR 1
#if __has_include(<ncursesw/curses.h>)
#include <ncursesw/curses.h>
#else
#include <curses.h>
#endif

namespace errscope {
namespace {

// Signals that end the program; their handler restores the terminal first.
// SIGABRT covers std::terminate (an exception nobody caught).
constexpr std::array<int, 5> EndingSignals = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGABRT};

// What the signal handler needs, prepared outside it: the terminal modes from
// before curses took over and the bytes that leave full-screen mode.  Written
// only while the ending signals are blocked or before the handler is armed.
struct SavedTerminal {
  std::array<termios, 2> modes{};      // of file descriptors 0 and 1
  std::array<bool, 2> haveModes{};
  std::array<char, 512> leaveSequence{};
  std::size_t leaveLength = 0;
  std::array<struct sigaction, EndingSignals.size()> previous{};
  std::array<bool, EndingSignals.size()> replaced{};
};

SavedTerminal saved;
volatile std::sig_atomic_t handlerArmed = 0;
SCREEN* session = nullptr;

// Async-signal-safe: write(), tcsetattr() and raise() only.
extern "C" void restoreTerminalAndReraise(int number) {
  if (handlerArmed) {
    const char* bytes = saved.leaveSequence.data();
    std::size_t left = saved.leaveLength;
    while (left > 0) {
      const ssize_t written = ::write(STDOUT_FILENO, bytes, left);
      if (written <= 0) break;
      bytes += written;
      left -= static_cast<std::size_t>(written);
    }
    for (int fd = 0; fd < 2; ++fd)
      if (saved.haveModes[fd]) ::tcsetattr(fd, TCSANOW, &saved.modes[fd]);
  }
  // SA_RESETHAND has put back the default action and SA_NODEFER leaves the
  // signal unblocked, so this ends the process with the signal's own status.
  ::raise(number);
  ::_exit(128 + number);
}

sigset_t endingSignalSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int s : EndingSignals) sigaddset(&set, s);
  return set;
}

// Installed before curses starts, so curses keeps its own hands off them.
// A signal the program was started with ignored stays ignored.
void installSignalHandlers() {
  struct sigaction action {};
  action.sa_handler = restoreTerminalAndReraise;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESETHAND | SA_NODEFER;
  for (std::size_t i = 0; i < EndingSignals.size(); ++i) {
    sigaction(EndingSignals[i], nullptr, &saved.previous[i]);
    saved.replaced[i] = saved.previous[i].sa_handler != SIG_IGN;
    if (saved.replaced[i]) sigaction(EndingSignals[i], &action, nullptr);
  }
}

void removeSignalHandlers() {
  for (std::size_t i = 0; i < EndingSignals.size(); ++i)
    if (saved.replaced[i]) sigaction(EndingSignals[i], &saved.previous[i], nullptr);
}

void appendCapability(std::string& out, const char* name) {
  const char* cap = tigetstr(name);
  if (cap != nullptr && cap != reinterpret_cast<const char*>(-1)) out += cap;
}

// The bytes endwin() would send: cursor to the bottom-left corner, normal
// attributes, visible cursor, keypad off, leave the alternate screen.  CAN
// first abandons an escape sequence the signal may have cut in two.
void prepareLeaveSequence() {
  std::string bytes = "\x18";
  const char* cup = tigetstr("cup");
  if (cup != nullptr && cup != reinterpret_cast<const char*>(-1)) {
    const char* move = tiparm(cup, LINES - 1, 0);
    if (move != nullptr) bytes += move;
  }
  for (const char* name : {"sgr0", "cnorm", "rmkx", "rmcup"}) appendCapability(bytes, name);

  const sigset_t block = endingSignalSet();
  sigset_t before;
  sigprocmask(SIG_BLOCK, &block, &before);
  saved.leaveLength = std::min(bytes.size(), saved.leaveSequence.size());
  std::copy_n(bytes.begin(), saved.leaveLength, saved.leaveSequence.begin());
  sigprocmask(SIG_SETMASK, &before, nullptr);
}

// The glyph of a byte when the terminal's character set can show it in one
// column, else '?'.
wchar_t shownGlyph(unsigned char b) {
  const auto glyph = static_cast<wchar_t>(cp437::glyph(b));
  char bytes[MB_LEN_MAX];
  std::mbstate_t state{};
  if (std::wcrtomb(bytes, glyph, &state) == static_cast<std::size_t>(-1)) return L'?';
  if (wcwidth(glyph) != 1) return L'?';
  return glyph;
}

std::vector<std::string> wrapWords(const std::string& text, int width) {
  std::vector<std::string> lines(1);
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(start, end - start);
    std::string& line = lines.back();
    if (!line.empty() && static_cast<int>(line.size() + 1 + word.size()) > width)
      lines.push_back(word);
    else
      line += (line.empty() ? "" : " ") + word;
    start = end + 1;
  }
  return lines;
}

}  // namespace

CursesTerminal::CursesTerminal() {
  if (session != nullptr) throw std::logic_error("a CursesTerminal is already active");
  // Character classes only: number conversion must keep the "C" rules.
  std::setlocale(LC_CTYPE, "");
  for (int fd = 0; fd < 2; ++fd) saved.haveModes[fd] = ::tcgetattr(fd, &saved.modes[fd]) == 0;
  installSignalHandlers();

  session = newterm(nullptr, stdout, stdin);
  if (session == nullptr) {
    removeSignalHandlers();
    throw std::runtime_error("cannot drive this terminal (check TERM)");
  }
  handlerArmed = 1;
  set_term(session);
  cbreak();  // Ctrl-C still interrupts
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, TRUE);
  set_escdelay(100);
  curs_set(1);
  prepareLeaveSequence();
  for (int b = 0; b < 256; ++b) shown_[b] = shownGlyph(static_cast<unsigned char>(b));
  active_ = true;
}

CursesTerminal::~CursesTerminal() { restore(); }

void CursesTerminal::finish(const Screen&) { restore(); }

void CursesTerminal::restore() {
  if (!active_) return;
  active_ = false;
  endwin();
  handlerArmed = 0;
  removeSignalHandlers();
  delscreen(session);
  session = nullptr;
}

void CursesTerminal::drawSizeMessage(int rows, int cols) {
  werase(stdscr);
  const std::string text = "ERRSCOPE needs a terminal of at least 80 columns by 25 rows; this one has " +
                           std::to_string(cols) + " columns by " + std::to_string(rows) +
                           " rows. Please enlarge the window.";
  const auto lines = wrapWords(text, std::max(cols, 1));
  for (int i = 0; i < static_cast<int>(lines.size()) && i < rows; ++i)
    mvwaddnstr(stdscr, i, 0, lines[i].c_str(), cols);
  wrefresh(stdscr);
  sizeMessageShown_ = true;
}

void CursesTerminal::draw(const Screen& screen) {
  int rows = 0, cols = 0;
  getmaxyx(stdscr, rows, cols);
  if (rows < Screen::Rows || cols < Screen::Cols) {
    drawSizeMessage(rows, cols);
    drawnRevision_ = 0;
    return;
  }
  if (sizeMessageShown_) {
    wclear(stdscr);
    sizeMessageShown_ = false;
  }
  std::array<cchar_t, Screen::Cols + 1> line{};
  for (int r = 1; r <= Screen::Rows; ++r) {
    for (int c = 1; c <= Screen::Cols; ++c) {
      const Cell& cell = screen.cell(r, c);
      const wchar_t text[2] = {shown_[cell.ch], L'\0'};
      setcchar(&line[c - 1], text, cell.colour >= 8 ? WA_BOLD : WA_NORMAL, 0, nullptr);
    }
    mvwadd_wchnstr(stdscr, r - 1, 0, line.data(), Screen::Cols);
  }
  wmove(stdscr, screen.row() - 1, std::min(screen.col(), Screen::Cols) - 1);
  wrefresh(stdscr);
  drawnRevision_ = screen.revision();
  lastDraw_ = std::chrono::steady_clock::now();
}

void CursesTerminal::present(const Screen& screen, bool force) {
  if (!active_) return;
  if (!force) {
    constexpr auto MinInterval = std::chrono::microseconds(1'000'000 / 60);
    if (screen.revision() == drawnRevision_) return;
    if (std::chrono::steady_clock::now() - lastDraw_ < MinInterval) return;
  }
  draw(screen);
}

CursesTerminal::Key CursesTerminal::nextKey(const Screen& screen) {
  for (;;) {
    wint_t code = 0;
    errno = 0;
    const int kind = wget_wch(stdscr, &code);
    if (kind == ERR) {
      if (errno == EINTR) continue;
      return {KeyKind::End, 0};
    }
    if (kind == KEY_CODE_YES && code == KEY_RESIZE) {
      wclear(stdscr);
      prepareLeaveSequence();
      draw(screen);
      continue;
    }
    if (sizeMessageShown_) continue;  // the screen cannot be seen: keys would be typed blind
    return {kind == KEY_CODE_YES ? KeyKind::Special : KeyKind::Character,
            static_cast<std::uint32_t>(code)};
  }
}

std::optional<std::string> CursesTerminal::readLine(Screen& screen) {
  if (!active_) return std::nullopt;
  std::string answer;
  for (;;) {
    const Key key = nextKey(screen);
    const bool character = key.kind == KeyKind::Character;
    if (key.kind == KeyKind::End) return std::nullopt;
    if ((character && (key.code == '\n' || key.code == '\r')) ||
        (!character && key.code == KEY_ENTER))
      return answer;
    if ((character && (key.code == 127 || key.code == 8)) ||
        (!character && key.code == KEY_BACKSPACE)) {
      if (answer.empty()) continue;  // nothing typed: the prompt stays
      answer.pop_back();
      screen.backspace();
      draw(screen);
      continue;
    }
    if (!character) continue;  // function and cursor keys do not edit
    const int byte = cp437::byteFor(static_cast<char32_t>(key.code));
    if (byte < 32) continue;  // control characters and unknown glyphs
    answer.push_back(static_cast<char>(byte));
    screen.printRaw(std::string_view(&answer.back(), 1));
    draw(screen);
  }
}

bool CursesTerminal::waitKey(const Screen& screen) {
  if (!active_) return false;
  return nextKey(screen).kind != KeyKind::End;
}

void CursesTerminal::discardPendingInput() {
  if (active_) flushinp();
}

}  // namespace errscope

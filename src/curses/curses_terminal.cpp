#include "curses/curses_terminal.h"

#include <poll.h>
#include <sys/ioctl.h>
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

#include "core/contract.h"
#include "screen/cp437.h"
#include "console/line_editor.h"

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
extern "C" void RestoreTerminalAndReraise(int number) {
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

sigset_t EndingSignalSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int s : EndingSignals) sigaddset(&set, s);
  return set;
}

// Installed before curses starts, so curses keeps its own hands off them.
// A signal the program was started with ignored stays ignored.
void InstallSignalHandlers() {
  struct sigaction action {};
  action.sa_handler = RestoreTerminalAndReraise;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESETHAND | SA_NODEFER;
  for (std::size_t i = 0; i < EndingSignals.size(); ++i) {
    sigaction(EndingSignals[i], nullptr, &saved.previous[i]);
    saved.replaced[i] = saved.previous[i].sa_handler != SIG_IGN;
    if (saved.replaced[i]) sigaction(EndingSignals[i], &action, nullptr);
  }
}

void RemoveSignalHandlers() {
  for (std::size_t i = 0; i < EndingSignals.size(); ++i)
    if (saved.replaced[i]) sigaction(EndingSignals[i], &saved.previous[i], nullptr);
}

void AppendCapability(std::string& out, const char* name) {
  const char* cap = tigetstr(name);
  if (cap != nullptr && cap != reinterpret_cast<const char*>(-1)) out += cap;
}

// The bytes endwin() would send: cursor to the bottom-left corner, normal
// attributes, visible cursor, keypad off, leave the alternate screen.  CAN
// first abandons an escape sequence the signal may have cut in two.
void PrepareLeaveSequence() {
  std::string bytes = "\x18";
  const char* cup = tigetstr("cup");
  if (cup != nullptr && cup != reinterpret_cast<const char*>(-1)) {
    const char* move = tiparm(cup, LINES - 1, 0);
    if (move != nullptr) bytes += move;
  }
  for (const char* name : {"sgr0", "cnorm", "rmkx", "rmcup"}) AppendCapability(bytes, name);

  const sigset_t block = EndingSignalSet();
  sigset_t before;
  sigprocmask(SIG_BLOCK, &block, &before);
  saved.leaveLength = std::min(bytes.size(), saved.leaveSequence.size());
  std::copy_n(bytes.begin(), saved.leaveLength, saved.leaveSequence.begin());
  sigprocmask(SIG_SETMASK, &before, nullptr);
}

// The glyph of a byte when the terminal's character set can show it in one
// column, else '?'.
wchar_t ShownGlyph(unsigned char b) {
  const auto glyph = static_cast<wchar_t>(cp437::Glyph(b));
  char bytes[MB_LEN_MAX];
  std::mbstate_t state{};
  if (std::wcrtomb(bytes, glyph, &state) == static_cast<std::size_t>(-1)) return L'?';
  if (wcwidth(glyph) != 1) return L'?';
  return glyph;
}

std::vector<std::string> WrapWords(const std::string& text, int width) {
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

// A terminal curses can drive moves the cursor to any cell.
bool CanAddressCursor() {
  const char* cup = tigetstr("cup");
  return cup != nullptr && cup != reinterpret_cast<const char*>(-1);
}

// The keys curses decodes itself (keypad mode) that mean something in a line.
Key CursesKey(int code) {
  switch (code) {
    case KEY_ENTER:
      return {KeyKind::Enter};
    case KEY_BACKSPACE:
      return {KeyKind::Backspace};
    case KEY_DC:
      return {KeyKind::Delete};
    case KEY_LEFT:
      return {KeyKind::Left};
    case KEY_RIGHT:
      return {KeyKind::Right};
    case KEY_HOME:
      return {KeyKind::Home};
    case KEY_END:
      return {KeyKind::End};
    default:
      return {KeyKind::Other};
  }
}

// True when the terminal is gone (hung up, closed) rather than a read having
// been interrupted: curses reports both as ERR.
bool InputGone() {
  pollfd input{STDIN_FILENO, POLLIN, 0};
  if (::poll(&input, 1, 0) < 0) return errno != EINTR && errno != EAGAIN;
  if ((input.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) return true;
  termios modes{};
  return ::tcgetattr(STDIN_FILENO, &modes) != 0;
}

// Bytes received from the terminal and not read yet.
int BytesWaiting() {
  int count = 0;
  return ::ioctl(STDIN_FILENO, FIONREAD, &count) == 0 ? std::max(count, 0) : 0;
}

}  // namespace

CursesTerminal::CursesTerminal() {
  ERRSCOPE_EXPECTS(session == nullptr);  // one terminal at a time
  // Character classes only: number conversion must keep the "C" rules.
  std::setlocale(LC_CTYPE, "");
  for (int fd = 0; fd < 2; ++fd) saved.haveModes[fd] = ::tcgetattr(fd, &saved.modes[fd]) == 0;
  InstallSignalHandlers();

  session = newterm(nullptr, stdout, stdin);
  if (session == nullptr) {
    RemoveSignalHandlers();
    throw std::runtime_error("cannot drive this terminal (check TERM)");
  }
  set_term(session);
  if (!CanAddressCursor()) {
    // A dumb or hard-copy terminal: nothing has been drawn yet.
    endwin();
    delscreen(session);
    session = nullptr;
    RemoveSignalHandlers();
    throw std::runtime_error("cannot drive this terminal (check TERM)");
  }
  handlerArmed = 1;
  cbreak();  // Ctrl-C still interrupts
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, TRUE);
  set_escdelay(100);
  curs_set(1);
  PrepareLeaveSequence();
  for (int b = 0; b < 256; ++b) shown_[b] = ShownGlyph(static_cast<unsigned char>(b));
  active_ = true;
}

CursesTerminal::~CursesTerminal() { restore(); }

void CursesTerminal::finish(const Screen&) { restore(); }

void CursesTerminal::restore() {
  if (!active_) return;
  active_ = false;
  endwin();
  handlerArmed = 0;
  RemoveSignalHandlers();
  delscreen(session);
  session = nullptr;
}

void CursesTerminal::drawSizeMessage(int rows, int cols) {
  werase(stdscr);
  const std::string text = "ERRSCOPE needs a terminal of at least 80 columns by 25 rows; this one has " +
                           std::to_string(cols) + " columns by " + std::to_string(rows) +
                           " rows. Please enlarge the window.";
  const auto lines = WrapWords(text, std::max(cols, 1));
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
    drawn_.invalidate();
    drawnRevision_ = 0;
    return;
  }
  if (sizeMessageShown_) {
    wclear(stdscr);
    drawn_.invalidate();
    sizeMessageShown_ = false;
  }
  // Only the cells that changed go to the window (and curses sends only
  // those to the terminal): a typed character is one cell, not 2,000.
  std::array<cchar_t, Screen::Cols> line{};
  for (const CellSpan& span : drawn_.update(screen)) {
    for (int c = span.first; c <= span.last; ++c) {
      const Cell& cell = screen.cell(span.row, c);
      const wchar_t text[2] = {shown_[cell.ch], L'\0'};
      setcchar(&line[c - span.first], text, cell.colour >= 8 ? WA_BOLD : WA_NORMAL, 0, nullptr);
    }
    mvwadd_wchnstr(stdscr, span.row - 1, span.first - 1, line.data(), span.last - span.first + 1);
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

void CursesTerminal::redrawAfterResize(const Screen& screen) {
  wclear(stdscr);
  drawn_.invalidate();
  PrepareLeaveSequence();
  draw(screen);
}

int CursesTerminal::readCode(const Screen& screen, int waitMs) {
  // While the size message stands, the screen is drawn only by a resize.
  const bool screenShown = !sizeMessageShown_;
  if (screenShown) present(screen, false);
  // Bytes the terminal has sent already are read without asking whether one
  // is there (a poll per byte would double the cost of a paste).  A read
  // that returns a plain byte uses up one of them: when curses reads ahead
  // for a key sequence that does not match, it keeps the bytes and returns
  // them one by one.  A decoded key may have used several: count again.
  if (typedAhead_ == 0) typedAhead_ = BytesWaiting();
  if (typedAhead_ > 0) {
    wtimeout(stdscr, -1);
    const int code = wgetch(stdscr);
    typedAhead_ = code == ERR || code >= KEY_MIN ? 0 : typedAhead_ - 1;
    if (code != ERR) return code;
  }
  wtimeout(stdscr, 0);
  const int code = wgetch(stdscr);
  if (code != ERR) return code;
  if (screenShown && screen.revision() != drawnRevision_) draw(screen);
  wtimeout(stdscr, waitMs);
  return wgetch(stdscr);
}

std::optional<Key> CursesTerminal::nextKey(const Screen& screen) {
  using std::chrono::steady_clock;
  // Reading wakes up now and then even when no key comes: a window resized
  // while the program was stopped (Ctrl-Z) is queued by curses as it
  // continues, but the read it was blocked in does not return for it.
  constexpr auto WakeUp = std::chrono::milliseconds(200);
  for (;;) {
    // While the window is too small the keys wait in the decoder, in the
    // order typed, and take effect once the screen can be seen again.
    if (!sizeMessageShown_)
      if (const std::optional<Key> key = decoder_.take()) return key;
    const bool midKey = decoder_.midKey();
    const auto asked = steady_clock::now();
    const int code = readCode(screen, midKey ? NextByteWaitMs : static_cast<int>(WakeUp.count()));
    if (code == ERR) {
      if (midKey) {
        decoder_.timeOut();
        continue;
      }
      if (InputGone()) return std::nullopt;
      // A failed read (interrupted, or from a background process) is
      // retried after a pause, so that it cannot spin.
      if (steady_clock::now() - asked < WakeUp / 2) {
        pollfd input{STDIN_FILENO, POLLIN, 0};
        ::poll(&input, 1, 20);
      }
      continue;
    }
    if (code == KEY_RESIZE)
      redrawAfterResize(screen);
    else if (code >= KEY_MIN)
      decoder_.feedKey(CursesKey(code));
    else
      decoder_.feed(static_cast<unsigned char>(code));
  }
}

std::optional<std::string> CursesTerminal::readLine(Screen& screen) {
  if (!active_) return std::nullopt;
  LineEditor editor(screen);
  for (;;) {
    const std::optional<Key> key = nextKey(screen);
    if (!key) return std::nullopt;
    switch (editor.apply(*key)) {
      case LineEditor::Step::Done:
        return editor.answer();
      case LineEditor::Step::Bell:
        beep();
        break;
      case LineEditor::Step::Editing:
        break;
    }
  }
}

bool CursesTerminal::waitKey(const Screen& screen) {
  if (!active_) return false;
  return nextKey(screen).has_value();
}

void CursesTerminal::discardPendingInput() {
  if (!active_) return;
  flushinp();
  typedAhead_ = 0;
  decoder_.reset();
}

}  // namespace errscope

// ERRSCOPE: tests how accurately a variable reproduces a standard measured on
// the same observations.  Without arguments it runs the dialogue; with any
// argument, the command-line analysis.
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <iostream>
#include <memory>
#include <stdexcept>

#include "cli/run_command_line.h"
#include "console/console.h"
#include "curses/curses_terminal.h"
#include "console/stream_terminal.h"
#include "driver/session.h"

int main(int argc, char** argv) {
  using namespace errscope;
  std::ios::sync_with_stdio(false);
  if (argc > 1) {
    // Past a file size limit a write then fails with "File too large", which
    // the command line reports after removing what it had begun, instead of
    // the program being killed by SIGXFSZ half way through a file.
    std::signal(SIGXFSZ, SIG_IGN);
    return RunCommandLine(argc, argv, std::cout, std::cerr, isatty(STDERR_FILENO));
  }
  std::unique_ptr<Terminal> terminal;
  if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)) {
    try {
      terminal = std::make_unique<CursesTerminal>();
    } catch (const std::runtime_error& error) {
      // A terminal type curses cannot drive: fall back to plain text frames.
      std::cerr << "errscope: " << error.what() << "; using plain text output\n";
    }
  }
  if (!terminal) terminal = std::make_unique<StreamTerminal>(std::cin, std::cout);
  Console console(*terminal);
  const int status = RunSession(console);
  terminal->finish(console.screen());
  // A screen nobody could see is a failure, told once on standard error.  (A
  // reader that went away, as in "| head -1", ends the program at once by
  // SIGPIPE, quietly.)
  if (const int error = terminal->outputError(); error != 0) {
    std::cerr << "errscope: cannot write the screen: " << std::strerror(error) << '\n';
    return 1;
  }
  return status;
}

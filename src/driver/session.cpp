#include "session.h"

#include <chrono>
#include <new>
#include <string>
#include <thread>

#include "program_flow.h"

namespace errscope {

void ShowFatalError(Console& console, std::string_view message, std::string_view location) {
  console.endLine();
  console.print(std::string(message) + std::string(location), End::Line);
  Terminal& terminal = console.terminal();
  if (terminal.redirected()) return;
  console.endLine();
  console.print("Hit any key to return to system");
  terminal.present(console.screen(), true);
  // A short pause, then keys typed ahead are dropped so a key pressed while
  // the program was busy does not skip the message.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  terminal.discardPendingInput();
  terminal.waitKey(console.screen());
  console.endLine();
}

int RunSession(Console& console) {
  try {
    return RunProgram(console);
  } catch (const FatalError& error) {
    ShowFatalError(console, error.message(), error.locationText());
  } catch (const std::bad_alloc&) {
    ShowFatalError(console, msg::OutOfMemory, FatalError(msg::OutOfMemory, SourceLocation::current()).locationText());
  } catch (const ProgramEnd& end) {
    return end.exitStatus;
  }
  return 1;
}

}  // namespace errscope

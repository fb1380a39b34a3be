#include "driver/session.h"

#include <exception>
#include <new>

#include "core/fatal_error.h"
#include "datafile/data_file_error.h"
#include "driver/program_flow.h"

namespace errscope {

namespace {
void ShowFailure(Console& console, std::string_view message, SourceLocation where) {
  console.showFatalError(message, FatalError(message, where).locationText());
}
}  // namespace

int RunSession(Console& console) {
  // The display itself draws on the screen and may wait for a key; a failure
  // there (the terminal gone) must not escape either.
  try {
    try {
      return RunProgram(console);
    } catch (const DataFileError& error) {
      // A sentence about the data file: the program's location means nothing next to it.
      console.showFatalError(error.message(), {});
    } catch (const FatalError& error) {
      console.showFatalError(error.message(), error.locationText());
    } catch (const std::bad_alloc&) {
      ShowFailure(console, msg::OutOfMemory, SourceLocation::current());
    } catch (const std::exception& error) {
      // Last resort: a failure no rule of the program names still ends the
      // run in order, with what is known of it.
      ShowFailure(console, error.what(), SourceLocation::current());
    }
  } catch (...) {
  }
  return 1;
}

}  // namespace errscope

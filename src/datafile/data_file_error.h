#pragma once
// A data file that cannot be read as measured.  Its message is a sentence
// that says what is wrong and where in the file (the line, the field), so it
// stands on its own: the dialogue shows it without the place in the program
// that the classic fatal errors carry.
#include <string>
#include <string_view>

#include "core/fatal_error.h"

namespace errscope {

class DataFileError : public FatalError {
 public:
  explicit DataFileError(std::string_view message, SourceLocation where = SourceLocation::current())
      : FatalError(message, where) {}
};

}  // namespace errscope

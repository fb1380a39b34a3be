#pragma once
// How the command line ends without results: an analysis that failed (exit
// status 1, the dialogue's fatal message with what caused it) or a usage
// error found once the file is read (exit status 2), such as a field name
// the file does not have.
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "core/fatal_error.h"

namespace errscope {

class AnalysisFailure : public std::runtime_error {
 public:
  AnalysisFailure(std::string_view message, std::string context)
      : std::runtime_error(std::string(message)), context_(std::move(context)) {}
  // "Division by zero: the standard is 0 on line 7, so percent errors are undefined";
  // a message that is a sentence takes its cause in parentheses.
  std::string text() const {
    const std::string message = what();
    if (context_.empty()) return message;
    if (message.back() == '.') return message + " (" + context_ + ")";
    return message + ": " + context_;
  }

 private:
  std::string context_;
};

class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Runs step(); its fatal error leaves as an AnalysisFailure with the text
// context() names.
template <typename Step, typename Context>
decltype(auto) WithContext(Step&& step, Context&& context) {
  try {
    return step();
  } catch (const FatalError& error) {
    throw AnalysisFailure(error.message(), context());
  }
}

}  // namespace errscope

#pragma once
// An analysis that failed: the fatal message of the arithmetic or the file
// layer, with what caused it ("Division by zero: the standard is 0 on line 7,
// so percent errors are undefined").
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
  // The message and its cause; a message that is a sentence takes its cause
  // in parentheses.
  std::string text() const {
    const std::string message = what();
    if (context_.empty()) return message;
    if (message.back() == '.') return message + " (" + context_ + ")";
    return message + ": " + context_;
  }

 private:
  std::string context_;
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

#pragma once
// The message of the fatal error that ends an action, for tests of the
// failures of the file layer and of the arithmetic.
#include <functional>
#include <string>

#include "core/fatal_error.h"

namespace errscope::testing {

// The message of the FatalError that `action` ended with; empty when it
// returned normally.
inline std::string fatalMessageOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const FatalError& error) {
    return std::string(error.message());
  }
  return {};
}

}  // namespace errscope::testing

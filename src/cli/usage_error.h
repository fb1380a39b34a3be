#pragma once
// A usage error found once the file is read (exit status 2), such as a field
// name the file does not have.
#include <stdexcept>

namespace errscope {

class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace errscope

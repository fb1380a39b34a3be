#pragma once
// A working directory for the lifetime of a scope, so that file names typed
// in a dialogue are relative to it.
#include <filesystem>

namespace errscope::testing {

class InDirectory {
 public:
  explicit InDirectory(const std::filesystem::path& directory) : saved_(std::filesystem::current_path()) {
    std::filesystem::current_path(directory);
  }
  ~InDirectory() { std::filesystem::current_path(saved_); }
  InDirectory(const InDirectory&) = delete;
  InDirectory& operator=(const InDirectory&) = delete;

 private:
  std::filesystem::path saved_;
};

}  // namespace errscope::testing

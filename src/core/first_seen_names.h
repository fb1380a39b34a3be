#pragma once
// Names numbered in the order they are first seen: 0 for the first, 1 for
// the next new one, and so on; a name seen again keeps its number.  The
// groups of a grouped analysis are numbered so, by the reader that finds
// them in a file and by the library for a binding's texts alike.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/fatal_error.h"

namespace errscope {

class FirstSeenNames {
 public:
  static constexpr std::uint32_t None = UINT32_MAX;     // the number of no name (a missing group)
  static constexpr std::uint32_t Most = UINT32_MAX - 1;  // names that can be numbered

  // The name's number, a new one when it was not seen before.  A name beyond
  // Most is a fatal error (Fail).
  std::uint32_t add(std::string_view name) {
    // Rows of one group often follow each other: the last name costs no lookup.
    if (!names_.empty() && name == names_[last_]) return last_;
    if (const auto found = numbers_.find(name); found != numbers_.end()) return last_ = found->second;
    if (names_.size() >= Most) Fail("Too many groups to number");
    const auto number = static_cast<std::uint32_t>(names_.size());
    names_.emplace_back(name);
    numbers_.emplace(names_.back(), number);
    return last_ = number;
  }
  std::size_t size() const { return names_.size(); }
  const std::vector<std::string>& names() const { return names_; }
  std::vector<std::string> take() && { return std::move(names_); }

 private:
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
  };
  std::vector<std::string> names_;
  std::unordered_map<std::string, std::uint32_t, Hash, std::equal_to<>> numbers_;
  std::uint32_t last_ = 0;
};

}  // namespace errscope

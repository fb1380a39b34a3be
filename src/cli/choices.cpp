/*
 * Turns number texts from the command line into values, and picks a level from an allowed list by
 * comparing values, not spelling.
 */
#include "cli/choices.h"

#include "format/text_to_number.h"

namespace errscope {

std::optional<double> StrictNumber(std::string_view text) {
  if (text.empty() || text.find_first_of(" \t\r\n") != std::string_view::npos) return std::nullopt;
  const Conversion number = convertNumber(text, Precision::Double);
  if (!number.hasDigits || number.overflow || number.end != text.size()) return std::nullopt;
  return number.value;
}

std::optional<int> MatchLevel(std::string_view text, std::span<const std::string_view> allowed) {
  const std::optional<double> value = StrictNumber(text);
  if (!value) return std::nullopt;
  // Every allowed text must itself pass StrictNumber, since its result is dereferenced directly.
  // Equal numbers convert to equal doubles, so exact comparison suffices: "1e-1" and ".10" both
  // give 0.1.
  for (std::size_t k = 0; k < allowed.size(); ++k)
    if (*StrictNumber(allowed[k]) == *value) return static_cast<int>(k);
  return std::nullopt;
}

std::string ListLevels(std::span<const std::string_view> allowed) {
  std::string list;
  for (std::string_view level : allowed) {
    if (!list.empty()) list += ", ";
    list += level;
  }
  return list;
}

double LevelValue(std::string_view text) { return convertNumber(text, Precision::Double).value; }

}  // namespace errscope

#pragma once
// A value of an output's member: none (JSON null, an empty CSV cell), a number
// in the precision used, a text, a truth value, or an interval (a JSON
// [lower, upper], two CSV cells NAME_lower and NAME_upper).
#include <string_view>
#include <variant>

#include "analysis/result.h"

namespace errscope {

using FieldValue = std::variant<std::monostate, double, std::string_view, bool, Bounds>;

}  // namespace errscope

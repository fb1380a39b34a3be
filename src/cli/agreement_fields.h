#pragma once
// The members of the agreement block in JSON and in CSV, written once: JSON
// writes them into the "agreement" object (a member with a group inside the
// group's object), CSV as the columns "agreement_GROUP_NAME" (an interval as
// two columns, ..._lower and ..._upper), in this order.  A measure that is
// not defined has no values (JSON null, empty cells).
#include <span>
#include <string_view>

#include "analysis/result.h"
#include "cli/field_value.h"

namespace errscope {

struct AgreementField {
  std::string_view group;  // empty: a member of the block itself
  std::string_view name;
  FieldValue (*value)(const AgreementResult& agreement);
  bool interval = false;  // its value is an interval, where defined
};

std::span<const AgreementField> AgreementFields();

}  // namespace errscope

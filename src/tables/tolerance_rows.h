#pragma once
// The built-in rows of two-sided normal tolerance factors, generated into
// tolerance_rows.cpp by tools/gen_tolerance_table.  Each row: the sample size
// n, then the factors for P = .75 .90 .95 .99 .999 at confidence .75, the same
// five at .90, at .95 and at .99.

namespace errscope {

inline constexpr int ToleranceRowCount = 194;
inline constexpr int ToleranceRowWidth = 21;

extern const float ToleranceRows[ToleranceRowCount][ToleranceRowWidth];

}  // namespace errscope

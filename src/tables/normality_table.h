#pragma once
// The normality critical-value table: lower percent points of the normal
// probability plot correlation coefficient for 58 sample sizes and 14
// probability levels, and its working table.
#include <span>

#include "core/arrays.h"
#include "tables/working_table.h"

namespace errscope {

inline constexpr int NormalityRowCount = 58;
// A built-in row: the sample size, then the points for the levels 0, .005,
// .01, .025, .05, .10, .25, .50, .75, .90, .95, .975, .99 and .995.
inline constexpr int NormalityRowWidth = 15;

// Columns of the working table (rows 1..58): 1 the sample size, 2..15 the
// percent points (the menu's reference numbers), then two working columns.
inline constexpr int FirstLevelColumn = 2;
inline constexpr int LastLevelColumn = 15;
inline constexpr int NormalityDistanceColumn = 16;  // |n − sample size|
inline constexpr int NormalityRowNumberColumn = 17;
inline constexpr WorkingTableShape NormalityTableShape{NormalityRowCount, NormalityRowWidth, NormalityDistanceColumn,
                                                       NormalityRowNumberColumn};

// Built-in row 1..58.
std::span<const float, NormalityRowWidth> BuiltInNormalityRow(int row);

// Re-creates `table` (rows 0..58, columns 0..17, all zero) and fills rows
// 1..58 from the built-in rows, with the distance to n and the row number.
void FillNormalityTable(SingleMatrix& table, float n);

// The table row whose sample size is nearest to the fill's n (column 16);
// on equal distances the earlier row.
float NearestNormalityRow(const SingleMatrix& table);

// The critical value at `column` (2..15) for n observations: from the nearest
// row, or from the row for 100 when n is larger.
float CriticalValueFor(const SingleMatrix& table, float nearestRow, float n, int column);

}  // namespace errscope

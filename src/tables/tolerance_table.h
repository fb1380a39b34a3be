#pragma once
// The tolerance-factor table: the built-in rows, the working table and the
// factor for a sample size, confidence and proportion.
#include <functional>
#include <span>

#include "core/arrays.h"
#include "tables/tolerance_rows.h"
#include "tables/working_table.h"

namespace errscope {

inline constexpr int ToleranceConfidenceLevels = 4;  // .75 .90 .95 .99
inline constexpr int ToleranceProportionLevels = 5;  // .75 .90 .95 .99 .999

// Working table: rows 0..194; column 1 the sample size, 2..21 the factors,
// 22 the distance to the wanted sample size, 23 the row number.
inline constexpr WorkingTableShape ToleranceTableShape{ToleranceRowCount, ToleranceRowWidth, 22, 23};

// Built-in row 1..194: the sample size, then the 20 factors.
std::span<const float, ToleranceRowWidth> BuiltInToleranceRow(int row);

// Table column of the factor for confidence reference no. 1..4 and proportion
// reference no. 1..5: 5 · (confidence − 1) + proportion + 1.
int ToleranceColumn(int confidenceChoice, int proportionChoice);

// Re-creates `table` and loads the 194 built-in rows for sample size n,
// calling onRowLoaded(i) after row i.
void FillToleranceTable(SingleMatrix& table, float n, const std::function<void(int)>& onRowLoaded = {});

// The row whose sample size is nearest to the fill's n (the first on a tie).
float NearestToleranceRow(const SingleMatrix& table);

// The factor at `column` from the nearest row, or from the limit row for
// n > 1000.
float ToleranceFactorFor(const SingleMatrix& table, float nearestRow, float n, int column);

struct ToleranceLookup {
  float nearestRow;  // the row whose sample size is nearest to n (the first on a tie)
  float factor;      // the factor of that row, or of the last row for n > 1000
};

// Fill, nearest row and factor in one, without any screen.
ToleranceLookup LookUpToleranceFactor(float n, int confidenceChoice, int proportionChoice);

}  // namespace errscope

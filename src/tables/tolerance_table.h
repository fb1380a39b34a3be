#pragma once
// The tolerance-factor table: the built-in rows, the user's choice of
// confidence and proportion, and the factor for the sample size.
#include <span>

#include "driver/analysis_state.h"
#include "driver/console/console.h"
#include "tables/tolerance_rows.h"

namespace errscope {

inline constexpr int ToleranceConfidenceLevels = 4;  // .75 .90 .95 .99
inline constexpr int ToleranceProportionLevels = 5;  // .75 .90 .95 .99 .999

// Built-in row 1..194: the sample size, then the 20 factors.
std::span<const float, ToleranceRowWidth> BuiltInToleranceRow(int row);

// Table column of the factor for confidence reference no. 1..4 and proportion
// reference no. 1..5: 5 · (confidence − 1) + proportion + 1.
int ToleranceColumn(int confidenceChoice, int proportionChoice);

struct ToleranceLookup {
  float nearestRow;  // the row whose sample size is nearest to n (the first on a tie)
  float factor;      // the factor of that row, or of the last row for n > 1000
};

// The selection of SelectToleranceFactor without its screens.
ToleranceLookup LookUpToleranceFactor(float n, int confidenceChoice, int proportionChoice);

// Loads the table with its progress line, asks for the confidence and the
// proportion, and sets ToleranceFactor for the sample size n, together with
// ToleranceConfidenceChoice, ToleranceProportionChoice and NearestTableRow.
void SelectToleranceFactor(AnalysisState& state, Console& console, float n);

}  // namespace errscope

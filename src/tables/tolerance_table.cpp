/*
 * Turns a sample size and two menu choices into a tolerance factor, by applying the shared
 * working-table helpers to ToleranceTableShape. LookUpToleranceFactor runs the whole chain, and
 * its order matters: the nearest-row search reads the distances that the fill stored for n.
 */
#include "tables/tolerance_table.h"

#include "core/contract.h"
#include "core/arith.h"
#include "core/fatal_error.h"

namespace errscope {

namespace {
// Beyond the largest tabled sample size the limit row applies.
constexpr float LargestTabledSize = 1000;
}  // namespace

std::span<const float, ToleranceRowWidth> BuiltInToleranceRow(int row) {
  ERRSCOPE_EXPECTS(row >= 1 && row <= ToleranceRowCount);
  // Rows count from 1 and the array from 0: row 194 is ToleranceRows[193].
  return std::span<const float, ToleranceRowWidth>(ToleranceRows[row - 1]);
}

int ToleranceColumn(int confidenceChoice, int proportionChoice) {
  ERRSCOPE_EXPECTS(confidenceChoice >= 1 && confidenceChoice <= ToleranceConfidenceLevels);
  ERRSCOPE_EXPECTS(proportionChoice >= 1 && proportionChoice <= ToleranceProportionLevels);
  // The final + 1 skips the sample-size column: choices 3 and 3 give 5 · 2 + 3 + 1 = 13.
  return ToleranceProportionLevels * (confidenceChoice - 1) + proportionChoice + 1;
}

void FillToleranceTable(SingleMatrix& table, float n, const std::function<void(int)>& onRowLoaded) {
  FillWorkingTable(table, ToleranceTableShape, n, BuiltInToleranceRow, onRowLoaded);
}

float NearestToleranceRow(const SingleMatrix& table) { return NearestTableRowOf(table, ToleranceTableShape); }

float ToleranceFactorFor(const SingleMatrix& table, float nearestRow, float n, int column) {
  // At n = 1000 nearestRow still decides; above it the search result is ignored.
  const int row = n > LargestTabledSize ? ToleranceRowCount : ToWhole16(nearestRow);
  return table(row, column);
}

ToleranceLookup LookUpToleranceFactor(float n, int confidenceChoice, int proportionChoice) {
  const int column = ToleranceColumn(confidenceChoice, proportionChoice);
  SingleMatrix table;
  FillToleranceTable(table, n);
  const float nearest = NearestToleranceRow(table);
  return {nearest, ToleranceFactorFor(table, nearest, n, column)};
}

}  // namespace errscope

#include "stats/normality_test.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "driver/console/arith.h"
#include "stats/normal_quantile.h"
#include "tables/nearest_row.h"
#include "tables/normality_table.h"

namespace errscope {

namespace {

constexpr float LargestTabledSize = 100;
// Scores this close to 0 are the approximation's residue at the position 0.5.
constexpr float ScoreResidue = 0.00001f;

void copySeries(const SingleArray& from, SingleArray& to, int n) {
  for (int i = 1; i <= n; ++i) to(i) = from(i);
}

void drawProgress(Console& console, int row, int i, float syy) {
  console.locate(row, 1);
  console.print("Calculating correlation coefficent (");
  console.printNumber(static_cast<float>(i));
  console.print("): ");
  console.printNumber(syy, End::Line);
  console.progress();
}

void showLevelMenu(Console& console) {
  console.printLine("Probability levels available for normality check (.05 often used):");
  console.printLine("Reference no: 2    3   4    5   6   7   8   9  10  11  12   13  14   15");
  console.printLine("Prob:         0 .005 .01 .025 .05 .10 .25 .50 .75 .90 .95 .975 .99 .995");
  console.printLine();
}

// Reads NormalityLevelChoice until it rounds (halves to even) to a level
// column 2..15, and returns that column.  Other numbers name no level.
int askLevelColumn(AnalysisState& state, Console& console) {
  for (;;) {
    state.NormalityLevelChoice =
        console.inputNumber("Enter the reference no. for the probability level you select: ", false);
    const Ext column = roundHalfEven(state.NormalityLevelChoice);
    if (column >= FirstLevelColumn && column <= LastLevelColumn) return static_cast<int>(column);
    console.endLine();
    console.printLine("Please enter a reference no. from 2 to 15.");
  }
}

}  // namespace

void FillPlottingPositions(std::span<float> positions) {
  const std::size_t n = positions.size();
  if (n == 0) throw std::invalid_argument("plotting positions need at least one value");
  auto s = [&positions](std::size_t k) -> float& { return positions[k - 1]; };
  const Ext count = static_cast<Ext>(n);
  s(n) = store(power(0.5L, divide(1, count)));
  s(1) = store(1 - Ext{s(n)});
  for (std::size_t i = 2; i < n; ++i) s(i) = store(divide(static_cast<Ext>(i) - 0.3175f, count + 0.365f));
}

void PositionsToNormalScores(std::span<float> scores) {
  std::size_t atOrBelowHalf = 0;
  for (float& s : scores) {
    if (s <= 0.5f) ++atOrBelowHalf;
    if (s > 0.5f) s = store(1 - Ext{s});
    s = NormalQuantile(s);
    if (std::fabs(s) < ScoreResidue) s = 0;
  }
  for (std::size_t i = 0; i < atOrBelowHalf; ++i) scores[i] = -scores[i];
}

NormalityCorrelation CorrelateWithNormalScores(std::span<const float> values, std::span<float> scores,
                                               const CorrelationProgress& progress) {
  if (values.size() < 2) throw std::invalid_argument("the normality coefficient needs at least 2 values");
  if (scores.size() != values.size()) throw std::invalid_argument("one normal score per value");
  FillPlottingPositions(scores);
  PositionsToNormalScores(scores);

  float sum = 0;
  for (float w : values) sum = store(Ext{sum} + w);
  const float mean = store(divide(sum, static_cast<Ext>(values.size())));

  // The cross-product and the scores are not centred: the scores are
  // symmetric about 0; only the squared deviations of the series use the mean.
  float sxy = 0, smm = 0, syy = 0;
  for (std::size_t k = 0; k < values.size(); ++k) {
    const float w = values[k], s = scores[k];
    sxy = store(Ext{w} * s + sxy);
    smm = store(Ext{s} * s + smm);
    const Ext deviation = Ext{w} - mean;
    syy = store(deviation * deviation + syy);
    if (progress) progress(static_cast<int>(k + 1), syy);
  }

  // Equal values can leave a rounding residue in the mean, so SYY alone
  // does not tell a series without spread.
  const bool allEqual = std::all_of(values.begin(), values.end(), [&](float w) { return w == values[0]; });
  if (allEqual || syy == 0) return {1, true};
  return {store(divide(sxy, squareRoot(Ext{smm} * syy))), false};
}

bool ComputeNormalityCorrelation(AnalysisState& state, Console& console) {
  const int n = toWhole16(state.RowCount);
  const int row = toWhole16(state.ProgressRow);
  const NormalityCorrelation result =
      CorrelateWithNormalScores(state.WorkErrors.oneTo(n), state.NormalScores.oneTo(n),
                                [&](int i, float syy) { drawProgress(console, row, i, syy); });
  state.CorrelationR = result.r;
  console.locate(row, 1);
  console.print(std::string(79, ' '), End::Line);
  return result.noSpread;
}

float NearestNormalityRow(const SingleMatrix& table) {
  return NearestTableRowOf(table, NormalityRowCount, NormalityDistanceColumn, NormalityRowNumberColumn);
}

float CriticalValueFor(const SingleMatrix& table, float nearestRow, float n, int column) {
  if (column < FirstLevelColumn || column > LastLevelColumn)
    throw std::invalid_argument("a normality level column is 2 to 15");
  const int row = n > LargestTabledSize ? NormalityRowCount : toWhole16(nearestRow);
  return table(row, column);
}

void SelectCriticalR(AnalysisState& state, Console& console, float n) {
  LoadNormalityTable(state, console, n);
  console.printLine();
  console.clear();
  showLevelMenu(console);
  const int column = askLevelColumn(state, console);
  state.NearestTableRow = NearestNormalityRow(state.NormalityTable);
  state.CriticalR = CriticalValueFor(state.NormalityTable, state.NearestTableRow, n, column);
}

void ClassifyNormality(AnalysisState& state) {
  state.AbsoluteNonNormal = state.AbsoluteNoSpread || state.AbsoluteR >= state.CriticalR ? "N" : "Y";
  state.RelativeNonNormal = state.RelativeNoSpread || state.RelativeR >= state.CriticalR ? "N" : "Y";
}

void RunNormalityTest(AnalysisState& state, Console& console) {
  // One empty row below the sort messages; never below the last text row.
  state.ProgressRow = static_cast<float>(std::min(console.row() + 1, Screen::TextRows));
  const int n = toWhole16(state.RowCount);

  copySeries(state.AbsoluteErrors, state.WorkErrors, n);
  state.AbsoluteNoSpread = ComputeNormalityCorrelation(state, console);
  state.AbsoluteR = state.CorrelationR;

  copySeries(state.RelativeErrors, state.WorkErrors, n);
  state.RelativeNoSpread = ComputeNormalityCorrelation(state, console);
  state.RelativeR = state.CorrelationR;

  SelectCriticalR(state, console, state.RowCount);
  ClassifyNormality(state);
}

}  // namespace errscope

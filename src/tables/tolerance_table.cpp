#include "tables/tolerance_table.h"

#include <cmath>
#include <string>
#include <string_view>

#include "driver/console/arith.h"
#include "driver/console/arrays.h"
#include "driver/console/fatal_error.h"
#include "tables/nearest_row.h"

namespace errscope {

namespace {

// Working table: rows 0..194; column 1 the sample size, 2..21 the factors,
// 22 the distance to the wanted sample size, 23 the row number.
constexpr int DistanceColumn = 22;
constexpr int RowNumberColumn = 23;
constexpr float LargestTabledSize = 1000;

void createTable(SingleMatrix& table) { table.create(ToleranceRowCount, RowNumberColumn); }

// Built-in row i into row i of the table, with its number and its distance to n.
void loadRow(SingleMatrix& table, int i, float& rowCounter, float n) {
  const auto builtIn = BuiltInToleranceRow(i);
  for (int col = 1; col <= ToleranceRowWidth; ++col) table(i, col) = builtIn[static_cast<std::size_t>(col - 1)];
  rowCounter = store(Ext{rowCounter} + 1);
  table(i, RowNumberColumn) = rowCounter;
  table(i, DistanceColumn) = store(std::fabs(Ext{n} - Ext{table(i, 1)}));
}

float nearestRow(const SingleMatrix& table) {
  return NearestTableRowOf(table, ToleranceRowCount, DistanceColumn, RowNumberColumn);
}

// Beyond the largest tabled sample size the limit row applies.
float factorFor(const SingleMatrix& table, float nearest, float n, int column) {
  const int row = n > LargestTabledSize ? ToleranceRowCount : toWhole16(nearest);
  return table(row, column);
}

void showProgress(Console& console, int i) {
  console.locate(6, 1);
  console.printLine("        Completed:       %");
  console.locate(6, 20);
  console.printTemplate("###.##", store(divide(Ext{100} * i, ToleranceRowCount)), End::Line);
  console.progress();
}

// A reference number from 1 to highest; any other number is refused and asked again.
std::int16_t askReferenceNumber(Console& console, std::string_view prompt, int highest) {
  for (;;) {
    const std::int16_t choice = console.inputWhole(prompt, false);
    if (choice >= 1 && choice <= highest) return choice;
    console.endLine();
    console.printLine("Please enter a reference no. from 1 to " + std::to_string(highest) + ".");
  }
}

void askConfidence(AnalysisState& state, Console& console) {
  console.printLine("Probability levels available for tolerance interval (.95 often used)");
  console.printLine("Reference no:   1    2    3    4");
  console.printLine("Prob:         .75  .90  .95  .99");
  console.printLine();
  state.ToleranceConfidenceChoice = askReferenceNumber(
      console, "Enter the reference no. for the probability level you select ", ToleranceConfidenceLevels);
}

void askProportion(AnalysisState& state, Console& console) {
  console.printLine("Proportion of errors to be within probability levels (.95 often used)");
  console.printLine("Reference no:   1    2    3    4     5");
  console.printLine("Proportion:   .75  .90  .95  .99  .999");
  console.printLine();
  state.ToleranceProportionChoice =
      askReferenceNumber(console, "Enter the proportion desired ", ToleranceProportionLevels);
}

}  // namespace

std::span<const float, ToleranceRowWidth> BuiltInToleranceRow(int row) {
  if (row < 1 || row > ToleranceRowCount) fail(msg::SubscriptOutOfRange);
  return std::span<const float, ToleranceRowWidth>(ToleranceRows[row - 1]);
}

int ToleranceColumn(int confidenceChoice, int proportionChoice) {
  if (confidenceChoice < 1 || confidenceChoice > ToleranceConfidenceLevels || proportionChoice < 1 ||
      proportionChoice > ToleranceProportionLevels)
    fail(msg::SubscriptOutOfRange);
  return ToleranceProportionLevels * (confidenceChoice - 1) + proportionChoice + 1;
}

ToleranceLookup LookUpToleranceFactor(float n, int confidenceChoice, int proportionChoice) {
  const int column = ToleranceColumn(confidenceChoice, proportionChoice);
  SingleMatrix table;
  createTable(table);
  float rowCounter = 0;
  for (int i = 1; i <= ToleranceRowCount; ++i) loadRow(table, i, rowCounter, n);
  const float nearest = nearestRow(table);
  return {nearest, factorFor(table, nearest, n, column)};
}

void SelectToleranceFactor(AnalysisState& state, Console& console, float n) {
  SingleMatrix toleranceTable;
  createTable(toleranceTable);
  console.locate(4, 1);
  console.printLine("Reading array values, Please wait... ");
  float rowCounter = 0;
  for (int i = 1; i <= ToleranceRowCount; ++i) {
    loadRow(toleranceTable, i, rowCounter, n);
    showProgress(console, i);
  }
  console.printLine();

  askConfidence(state, console);
  console.printLine();
  askProportion(state, console);

  console.clear();
  console.printLine("*** PLEASE WAIT ***");
  console.printLine();

  const int column = ToleranceColumn(state.ToleranceConfidenceChoice, state.ToleranceProportionChoice);
  state.NearestTableRow = nearestRow(toleranceTable);
  state.ToleranceFactor = factorFor(toleranceTable, state.NearestTableRow, n, column);
  toleranceTable.release();
}

}  // namespace errscope

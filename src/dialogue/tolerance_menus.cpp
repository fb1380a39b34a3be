#include "dialogue/tolerance_menus.h"

#include <string>
#include <string_view>

#include "core/arith.h"
#include "dialogue/completed_line.h"
#include "tables/tolerance_table.h"

namespace errscope {

namespace {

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

void SelectToleranceFactor(AnalysisState& state, Console& console, float n) {
  SingleMatrix toleranceTable;
  console.locate(4, 1);
  console.printLine("Reading array values, Please wait... ");
  FillToleranceTable(toleranceTable, n,
                     [&](int i) { ShowCompleted(console, store(divide(Ext{100} * i, ToleranceRowCount))); });
  console.printLine();

  askConfidence(state, console);
  console.printLine();
  askProportion(state, console);

  console.clear();
  console.printLine("*** PLEASE WAIT ***");
  console.printLine();

  const int column = ToleranceColumn(state.ToleranceConfidenceChoice, state.ToleranceProportionChoice);
  state.NearestTableRow = NearestToleranceRow(toleranceTable);
  state.ToleranceFactor = ToleranceFactorFor(toleranceTable, state.NearestTableRow, n, column);
  toleranceTable.release();
}

}  // namespace errscope

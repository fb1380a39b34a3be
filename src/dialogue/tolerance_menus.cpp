/*
 * Obtains the tolerance factor from a table loaded for the number of observations and from two
 * menu choices, confidence first and then proportion. Both menus share one routine that repeats
 * its prompt until the number belongs to the menu.
 */
#include "dialogue/tolerance_menus.h"

#include <string>
#include <string_view>

#include "analysis/menus.h"
#include "analysis/steps.h"
#include "core/arith.h"
#include "dialogue/completed_line.h"

namespace errscope {

namespace {

// The menu's lines and an empty one, then a reference number of the menu;
// any other number is refused and asked again.
std::int16_t AskFromMenu(Console& console, const Menu& menu, std::string_view prompt) {
  for (std::string_view line : menu.lines) console.printLine(line);
  console.printLine();
  for (;;) {
    const std::int16_t choice = console.inputWhole(prompt, false);
    // The choice is looked up among the menu's own entries; the first and last references serve
    // only for the message.
    if (EntryWithReference(menu, choice)) return choice;
    console.endLine();
    console.printLine("Please enter a reference no. from " + std::to_string(FirstReference(menu)) + " to " +
                      std::to_string(LastReference(menu)) + ".");
  }
}

}  // namespace

void SelectToleranceFactor(AnalysisState& state, Console& console) {
  SingleMatrix toleranceTable;
  console.locate(4, 1);
  console.printLine("Reading array values, Please wait... ");
  // The callback turns the row just reached into a percentage: row 5 of 20 shows 25.
  LoadToleranceTable(toleranceTable, state.RowCount,
                     [&](int row, int rows) { ShowCompleted(console, Store(Divide(Ext{100} * row, rows))); });
  console.printLine();

  state.ToleranceConfidenceChoice = AskFromMenu(console, ToleranceConfidenceMenu,
                                                "Enter the reference no. for the probability level you select ");
  console.printLine();
  state.ToleranceProportionChoice = AskFromMenu(console, ToleranceProportionMenu, "Enter the proportion desired ");

  console.clear();
  console.printLine("*** PLEASE WAIT ***");
  console.printLine();

  // NearestTableRow now refers to the tolerance table, replacing the row the normality test stored
  // there.
  state.NearestTableRow = SetToleranceFactor<float>(state.Result, state.ToleranceConfidenceChoice,
                                                    state.ToleranceProportionChoice, toleranceTable);
  toleranceTable.release();
}

}  // namespace errscope

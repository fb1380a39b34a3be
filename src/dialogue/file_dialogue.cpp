#include "dialogue/file_dialogue.h"

#include <cmath>
#include <string>
#include <vector>

#include "analysis/rules.h"
#include "core/arith.h"
#include "core/arrays.h"
#include "core/text_util.h"
#include "console/progress_lines.h"
#include "datafile/data_file_error.h"
#include "datafile/data_file_reader.h"
#include "datafile/row_count.h"

namespace errscope {

namespace {

constexpr std::string_view FileNamePrompt = "Input drive & filename (e.g. a:filename): ";
constexpr std::string_view FieldCountPrompt = "Number of fields in file                : ";
static_assert(FileNamePrompt.size() == 42 && FieldCountPrompt.size() == 42);
constexpr std::string_view FieldNameQuestion = "Variable name (in order in file); i.e. dbh: ";

// The field count is asked until it is at least 2: an analysis compares a
// tested field with a standard.
float AskFieldCount(Console& console) {
  for (;;) {
    const float count = console.inputNumber(FieldCountPrompt, false);
    if (count >= MinimumFields) return count;
    console.printLine("A standard and a tested field are needed: at least 2 fields.");
  }
}

void AskFieldNames(AnalysisState& state, Console& console) {
  for (int i = 1; i <= state.FieldCount; ++i) {
    for (;;) {
      console.print(FieldNameQuestion);
      state.FieldNames(i) = console.inputText("", false);
      if (!state.FieldNames(i).empty()) break;
      console.eraseRowsAbove(1, 78);
    }
  }
}

void RefuseTooFewRows(Console& console) {
  console.printLine();
  console.printLine(TooFewRowsMessage);
  if (!console.redirected()) {
    console.print("Press a key to end.");
    console.keyWait();
  }
}

void ShowFieldTable(const AnalysisState& state, Console& console) {
  console.clear();
  console.printLine();
  console.print("Variable No.", End::Zone);
  console.print("Variable", End::Line);
  for (int i = 1; i <= state.FieldCount; ++i) {
    console.print("  ");
    console.printNumber(static_cast<float>(i), End::Zone);
    console.print(state.FieldNames(i), End::Line);
  }
}

// DataMatrix is the dialogue's array limit.  A file beyond it is refused
// with the classic message, what the limit is, and that the command line has
// none.
void CreateDataMatrix(AnalysisState& state) {
  try {
    state.DataMatrix.create(state.RowCount, state.FieldCount);
  } catch (const FatalError& error) {
    const auto fields = static_cast<long long>(std::nearbyint(state.FieldCount));
    const long long values = static_cast<long long>(MaxArrayBytes / ElementBytes);
    const long long rows = std::max(0LL, values / (fields + 1) - 1);
    throw DataFileError(std::string(error.message()) + ": the dialogue holds at most " + std::to_string(values) +
                        " values, (rows + 1) x (fields + 1), so at most " + std::to_string(rows) + " rows of " +
                        std::to_string(fields) + " fields; this file has " +
                        std::to_string(static_cast<long long>(state.RowCount)) +
                        ". The command line reads files of any size: errscope -s FIELD -t FIELD FILE");
  }
}

void FillDataMatrix(AnalysisState& state, Console& console) {
  CreateDataMatrix(state);
  DataFileReader reader(state.DataFileTyped);
  console.printLine("Filling array... Please Wait.");
  const int progressRow = console.row();
  std::vector<float> row(static_cast<std::size_t>(FieldsPerRow(state.FieldCount)));
  // A line is at most 27 characters (a number is at most 14) on its own row,
  // which is blanked below: drawing only the last one leaves the same cells.
  ProgressLines<float> lines(
      console,
      [&](const float& left) {
        console.locate(progressRow, 1);
        console.print("Left to read:");
        console.printNumber(left);
        console.endLineInPlace();
        console.progress();
      },
      static_cast<std::size_t>(state.RowCount) * row.size());
  lines.run([&] {
    for (int r = 1; r <= state.RowCount; ++r) {
      for (int f = 1; f <= static_cast<int>(row.size()); ++f) {
        lines(Store(Ext{state.RowCount} - r));
        // A row is read whole, so that a line of the wrong length or with a
        // missing value stops the load before any of its values is used.
        if (f == 1) reader.readRow(row);
        state.DataMatrix(r, f) = row[static_cast<std::size_t>(f - 1)];
      }
    }
  });
  reader.close();
  console.locate(progressRow - 1, 1);
  console.printLine(Blanks(79));
  console.printLine(Blanks(79));
}

}  // namespace

int FieldsPerRow(float fieldCount) {
  int fields = 0;
  while (static_cast<float>(fields + 1) <= fieldCount) ++fields;
  return fields;
}

bool LoadDataFile(AnalysisState& state, Console& console) {
  if (state.DataFileName.empty()) {
    state.DataFileTyped = console.inputText(FileNamePrompt, false);
    state.FieldCount = AskFieldCount(console);
    state.DataFileName = UpperCase(state.DataFileTyped);
    state.FieldNames.create(state.FieldCount);
    console.clear();
    CountDataRows(state, console);
    if (state.RowCount < MinimumRows) {
      RefuseTooFewRows(console);
      return false;
    }
    console.printLine();
    AskFieldNames(state, console);
  }
  ShowFieldTable(state, console);
  FillDataMatrix(state, console);
  return true;
}

void CountDataRows(AnalysisState& state, Console& console) {
  console.print("Opening ");
  console.colour(15);
  console.print(state.DataFileName);
  console.colour(7);
  console.print(" to read number of rows...", End::Line);

  RowCountWatch watch;
  watch.beforeLine = [&console] { console.progress(); };
  watch.blankLine = [&console](std::size_t length, float rowsBefore) {
    console.print("Blank Line:'");
    console.print(BlanksShowingAs(length));
    console.print("'  Row #:");
    console.printNumber(rowsBefore, End::Line);
  };
  watch.headingLine = [&console] {
    console.printNumber(1);
    console.print(" heading line skipped", End::Line);
  };
  state.RowCount = CountRows(state.DataFileTyped, watch);
  console.printNumber(state.RowCount);
  console.print(" Rows Read", End::Line);
}

}  // namespace errscope

#pragma once
// The command line of one analysis: what to read, which fields, the levels,
// and where the results and the figure go.  Each option is bound to its value
// as it is parsed.
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "analysis/regression_options.h"
#include "analysis/agreement.h"
#include "analysis/run_analysis.h"
#include "drawing/figure_size.h"

namespace errscope {

enum class OutputFormat { Screen, Json, Csv, Html };

struct CommandLineOptions {
  std::string file;
  std::string standard;             // a field number (1-based) or a field name
  std::vector<std::string> tested;  // one analysis per tested field
  std::string by;                   // the field whose values group the observations; empty: none
  std::optional<int> fields;        // values per observation; default: those of the first data line
  std::vector<std::string> names;   // default: the heading line, else 1, 2, …
  AnalysisChoices choices;          // the menus' reference numbers and the two-sided level
  bool agreement = false;           // the agreement measures too
  double demingRatio = 1;           // λ of the Deming regression
  RegressionOptions regressions;    // decision levels, bootstrap, Deming's weighting
  DifferenceScale difference = DifferenceScale::Absolute;      // the limits of agreement's differences
  DifferenceReference against = DifferenceReference::Standard;  // the level the differences are set against
  std::optional<std::string> subject;  // the field naming each observation's subject
  ReplicateModel replicates = ReplicateModel::Varying;  // the repeated measures' model
  std::optional<Precision> precision;  // none: single where the dialogue could hold the file, double beyond
  OutputFormat format = OutputFormat::Screen;
  std::string output;               // empty: standard output
  bool append = false;
  std::string plot;                 // empty: no figure
  FigureSize plotSize;
  bool decimalComma = false;        // ';' between the values, ',' marking the decimals
  bool binaryValues = false;        // the values' binary numbers alone, not their decimals written
  std::optional<bool> heading;      // none: judged from the first two lines
  char comment = 0;                 // lines beginning with it are skipped; 0: none
  bool skipMissing = false;         // leave out observations with a missing standard or tested value
  unsigned threads = 0;             // threads reading and analysing; 0: one per core
  bool quiet = false;
};

struct ParsedCommandLine {
  std::optional<CommandLineOptions> options;  // none: nothing to analyse
  int exitStatus = 0;  // when there are no options: 0 after --help or --version, 2 after a usage error
};

// Parses argv by GNU conventions; help and version go to `out`, usage errors
// (with a hint to --help) to `err`.
ParsedCommandLine ParseCommandLine(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

// The whole text as a number (sign, digits, point, exponent as the data file
// writes them); nothing else may follow.  None for a text that is not one
// number or lies beyond the double range.
std::optional<double> StrictNumber(std::string_view text);

}  // namespace errscope

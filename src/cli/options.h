#pragma once
// The command line of one analysis: what to read, which fields, the levels,
// and where the results and the figure go.
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace errscope {

enum class OutputFormat { Screen, Json, Csv };
enum class PrecisionChoice { Automatic, Single, Double };

struct CommandLineOptions {
  std::string file;
  std::string standard;             // a field number (1-based) or a field name
  std::vector<std::string> tested;  // one analysis per tested field
  std::optional<int> fields;        // values per observation; default: those of the first data line
  std::vector<std::string> names;   // default: the heading line, else 1, 2, …
  int normalityColumn = 6;          // the normality table's column (2..15); 6 is .05
  std::string normalityLevelText = ".05";
  double twoSidedLevel = 0.05;      // as given; 0 or less means the default, as in the dialogue
  int confidenceChoice = 3;         // reference no. 1..4; 3 is .95
  int proportionChoice = 3;         // reference no. 1..5; 3 is .95
  OutputFormat format = OutputFormat::Screen;
  std::string output;               // empty: standard output
  bool append = false;
  std::string plot;                 // empty: no figure
  int plotWidth = 1200, plotHeight = 900;
  PrecisionChoice precision = PrecisionChoice::Automatic;
  bool decimalComma = false;        // ';' between the values, ',' marking the decimals
  bool skipMissing = false;         // leave out observations with a missing standard or tested value
  unsigned threads = 0;             // threads reading the file; 0: one per core
  bool quiet = false;
};

struct ParsedCommandLine {
  std::optional<CommandLineOptions> options;  // none: nothing to analyse
  int exitStatus = 0;  // when there are no options: 0 after --help or --version, 2 after a usage error
};

// Parses argv by GNU conventions; help and version go to `out`, usage errors
// (with a hint to --help) to `err`.
ParsedCommandLine ParseCommandLine(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

}  // namespace errscope

#include "cli/options.h"

#include <CLI/CLI.hpp>
#include <filesystem>

#include "cli/choices.h"
#include "core/arith.h"

namespace errscope {

namespace {

constexpr const char* Version = "errscope 1.0";
constexpr const char* Hint = "Try 'errscope --help' for more information.";

constexpr const char* Description =
    "Tests how accurately one variable reproduces a standard measured on the same observations:\n"
    "the errors standard - tested, in absolute units and in percent of the standard, with a\n"
    "probability-plot correlation normality test, normal-theory or trimmed-mean and jackknife\n"
    "measures, and a tolerance interval.  Without arguments errscope runs its interactive\n"
    "dialogue; with a FILE it runs one analysis per tested field and asks nothing.\n";

constexpr const char* Footer =
    "Exit status: 0 success, 1 the analysis failed (the message on standard error),\n"
    "2 a usage error.\n\n"
    "Examples:\n"
    "  errscope -s volume -t predicted trees.dat\n"
    "  errscope -s 3 -t 1,2,4 --format json -o trees.json trees.dat\n"
    "  errscope -s 3 -t 4 --format csv --append -o runs.csv --plot trees.png trees.dat\n\n"
    "See errscope(1) for the JSON schema and the CSV columns.";

// A validator that accepts the levels of a menu, by value.
CLI::Validator levelsOf(std::span<const std::string_view> allowed) {
  return CLI::Validator(
      [allowed](std::string& text) -> std::string {
        if (MatchLevel(text, allowed)) return {};
        return "'" + text + "' is not one of " + ListLevels(allowed);
      },
      "");
}

// The dialogue's rule: 0 or less keeps the default; any other level must
// leave a one-tail probability strictly between 0 and .5 once stored in
// single precision.  Unlike the dialogue, a text that is not a number is refused.
CLI::Validator twoSidedLevel() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        const std::optional<double> level = StrictNumber(text);
        if (level && *level <= 0) return {};
        if (level && *level < 1) {
          const float tail = store(Ext{*level} / 2);
          if (tail > 0 && tail < 0.5f) return {};
        }
        return "'" + text + "' is not a level between 0 and 1 (0 or less gives the default .05)";
      },
      "");
}

CLI::Validator plotFile() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        const std::string ext = std::filesystem::path(text).extension().string();
        if (ext == ".svg" || ext == ".pdf" || ext == ".png") return {};
        return "'" + text + "' does not end in .svg, .pdf or .png";
      },
      "");
}

CLI::Validator plotSize() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        int w = 0, h = 0;
        char x = 0, extra = 0;
        if (std::sscanf(text.c_str(), "%d%c%d%c", &w, &x, &h, &extra) == 3 && x == 'x' && w >= 200 && h >= 150 &&
            w <= 10000 && h <= 10000)
          return {};
        return "'" + text + "' is not WIDTHxHEIGHT with a width of 200 to 10000 and a height of 150 to 10000";
      },
      "");
}

void describe(CLI::App& app, CommandLineOptions& o, std::string& format, std::string& precision,
              std::string& normality, std::string& level, std::string& confidence, std::string& proportion,
              std::string& size, std::string& missing) {
  app.add_option("FILE", o.file, "The data file: one observation per non-blank line")->required();
  app.add_option("-s,--standard", o.standard, "The standard: a field number (1-based) or a field name")
      ->required()
      ->type_name("FIELD");
  app.add_option("-t,--tested", o.tested,
                 "The tested field or fields (numbers or names, comma-separated): one analysis each")
      ->required()
      ->delimiter(',')
      ->allow_extra_args(false)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
      ->type_name("FIELD[,FIELD...]");
  app.add_option("--fields", o.fields, "Values per observation (default: those on the first data line)")
      ->check(CLI::Range(2, 100000000))
      ->type_name("N");
  app.add_option("--names", o.names, "Field names, comma-separated (default: the heading line, else 1, 2, ...)")
      ->delimiter(',')
      ->allow_extra_args(false)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
      ->type_name("a,b,c");
  app.add_option("--normality-level", normality,
                 "Normality test level: " + ListLevels(NormalityLevelTexts) + " (default .05)")
      ->check(levelsOf(NormalityLevelTexts))
      ->type_name("P");
  app.add_option("--level", level,
                 "Two-sided probability level of the intervals (default .05): as in the dialogue, 0 or less keeps "
                 "the default, any other level must halve to a probability between 0 and .5")
      ->check(twoSidedLevel())
      ->type_name("P");
  app.add_option("--confidence", confidence,
                 "Tolerance interval confidence: " + ListLevels(ConfidenceLevelTexts) + " (default .95)")
      ->check(levelsOf(ConfidenceLevelTexts))
      ->type_name("G");
  app.add_option("--proportion", proportion,
                 "Tolerance interval proportion: " + ListLevels(ProportionLevelTexts) + " (default .95)")
      ->check(levelsOf(ProportionLevelTexts))
      ->type_name("P");
  app.add_option("--format", format, "Output format: screen (the result screen's rows), json or csv")
      ->check(CLI::IsMember({"screen", "json", "csv"}))
      ->type_name("FORMAT");
  app.add_option("-o,--output", o.output, "Write the results to FILE (default: standard output)")
      ->type_name("FILE");
  app.add_flag("--append", o.append, "Append to the output file; csv then writes its heading only to a new file");
  app.add_option("--plot", o.plot,
                 "Draw the figure into FILE (.svg, .pdf or .png); with several tested fields one file each, "
                 "FILE's stem, a hyphen and the field number")
      ->check(plotFile())
      ->type_name("FILE");
  app.add_option("--plot-size", size, "Figure size in pixels (SVG and PDF at 96 per inch; default 1200x900)")
      ->check(plotSize())
      ->type_name("WIDTHxHEIGHT");
  app.add_option("--precision", precision,
                 "single: the dialogue's arithmetic; double: double storage, long double intermediates "
                 "(default: single up to the dialogue's array limits, double beyond)")
      ->check(CLI::IsMember({"single", "double"}))
      ->type_name("PRECISION");
  app.add_flag("--decimal-comma", o.decimalComma,
               "The file separates its values by ';' (or blanks and tabs) and marks decimals by ',' "
               "(R's write.csv2, spreadsheets in most of Europe)");
  app.add_option("--missing", missing,
                 "A missing standard or tested value (NA, -, empty): stop (the default) names its line; "
                 "skip leaves its observation out and the outputs say which lines")
      ->check(CLI::IsMember({"stop", "skip"}))
      ->type_name("stop|skip");
  app.add_option("--threads", o.threads, "Threads reading the file (default: one per core)")
      ->check(CLI::Range(1, 1024))
      ->type_name("N");
  app.add_flag("-q,--quiet", o.quiet, "No progress bar on standard error");
}

void apply(CommandLineOptions& o, const std::string& format, const std::string& precision,
           const std::string& normality, const std::string& level, const std::string& confidence,
           const std::string& proportion, const std::string& size, const std::string& missing) {
  o.skipMissing = missing == "skip";
  if (format == "json") o.format = OutputFormat::Json;
  if (format == "csv") o.format = OutputFormat::Csv;
  if (precision == "single") o.precision = PrecisionChoice::Single;
  if (precision == "double") o.precision = PrecisionChoice::Double;
  if (!normality.empty()) {
    const int k = *MatchLevel(normality, NormalityLevelTexts);
    o.normalityColumn = k + 2;
    o.normalityLevelText = NormalityLevelTexts[static_cast<std::size_t>(k)];
  }
  if (!level.empty()) o.twoSidedLevel = *StrictNumber(level);
  if (!confidence.empty()) o.confidenceChoice = *MatchLevel(confidence, ConfidenceLevelTexts) + 1;
  if (!proportion.empty()) o.proportionChoice = *MatchLevel(proportion, ProportionLevelTexts) + 1;
  if (!size.empty()) std::sscanf(size.c_str(), "%dx%d", &o.plotWidth, &o.plotHeight);
}

}  // namespace

ParsedCommandLine ParseCommandLine(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
  CLI::App app(Description, "errscope");
  app.set_version_flag("--version", Version);
  app.footer(Footer);
  app.get_formatter()->column_width(34);
  // An option given twice takes its last value, as GNU programs do.
  app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  CommandLineOptions options;
  std::string format, precision, normality, level, confidence, proportion, size, missing;
  describe(app, options, format, precision, normality, level, confidence, proportion, size, missing);
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    out << app.help();
    return {};
  } catch (const CLI::CallForVersion&) {
    out << Version << '\n';
    return {};
  } catch (const CLI::ParseError& error) {
    err << "errscope: " << error.what() << '\n' << Hint << '\n';
    return {std::nullopt, 2};
  }
  apply(options, format, precision, normality, level, confidence, proportion, size, missing);
  return {options, 0};
}

}  // namespace errscope

#include "cli/options.h"

#include <CLI/CLI.hpp>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>

#include "analysis/menus.h"
#include "analysis/rules.h"
#include "cli/help_format.h"
#include "core/text_util.h"
#include "results/shown_text.h"
#include "figure/figure_api.h"
#include "format/text_to_number.h"

namespace errscope {

namespace {

constexpr const char* Version = "errscope 1.0";
constexpr const char* Hint = "Try 'errscope --help' for more information.";

constexpr const char* Usage =
    "Usage: errscope [OPTION]... -s FIELD -t FIELD[,FIELD]... FILE\n"
    "  or:  errscope\n";

constexpr const char* Description =
    "Test how accurately one variable reproduces a standard measured on the same observations: the errors "
    "in the data's units and in percent of the standard, a probability-plot correlation normality test, "
    "normal-theory or trimmed-mean and jackknife measures, and a tolerance interval.  Inside the analysis the "
    "errors are standard - tested; every number shown is the tested variable's bias against the standard, "
    "tested - standard.  Without arguments errscope runs its interactive dialogue; with a FILE it runs one "
    "analysis per tested field and asks nothing.";

constexpr const char* Footer =
    "Exit status: 0 success, 1 the analysis failed (the message on standard error),\n"
    "2 a usage error, 3 with --by the results were written but the analysis of at\n"
    "least one group failed (its record and standard error say why).\n\n"
    "Examples, on the examples/trees.csv shipped with errscope (31 trees; girth,\n"
    "height, the measured volume and the volume a form-factor equation predicts):\n"
    "  errscope -s volume -t predicted trees.csv\n"
    "  errscope -s volume -t girth,height,predicted --format json trees.csv\n"
    "  errscope -s 3 -t 4 --format csv --append -o runs.csv --plot t.png trees.csv\n\n"
    "The reading rules, the JSON schema and the CSV columns: errscope(1).";

// Option groups, in the order --help lists them.
constexpr const char* FieldsGroup = "Fields";
constexpr const char* ReadingGroup = "Reading the file";
constexpr const char* LevelsGroup = "Levels";
constexpr const char* AgreementGroup = "Agreement";
constexpr const char* OutputGroup = "Output";
constexpr const char* ProgramGroup = "The program";

// The sizes the figure's layout is made for: below them its text could not be read.
constexpr int SmallestFigureWidth = ERRSCOPE_FIGURE_SMALLEST_WIDTH, SmallestFigureHeight = ERRSCOPE_FIGURE_SMALLEST_HEIGHT,
              LargestFigureSide = ERRSCOPE_FIGURE_LARGEST_SIDE;

// A menu's level, named by its value; the option receives its reference number.
CLI::Validator MenuLevel(const Menu& menu) {
  return CLI::Validator(
      [&menu](std::string& text) -> std::string {
        const std::optional<double> value = StrictNumber(text);
        const MenuEntry* entry = value ? EntryWithValue(menu, *value) : nullptr;
        if (!entry) return InQuotes(text) + " is not one of " + ListLevels(menu);
        text = std::to_string(entry->reference);
        return {};
      },
      "");
}

// The dialogue's rule, but a text that is not a number is refused.
CLI::Validator TwoSidedLevel() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        const std::optional<double> level = StrictNumber(text);
        if (level && JudgeTwoSidedLevel(*level, std::signbit(*level), false) != LevelJudgement::Refused) return {};
        return InQuotes(text) + " is not a level between 0 and 1 (0 or less gives the default .05)";
      },
      "");
}

CLI::Validator FigureFile() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        const std::string ext = std::filesystem::path(text).extension().string();
        if (ext == ".svg" || ext == ".pdf" || ext == ".png") return {};
        return InQuotes(text) + " does not end in .svg, .pdf or .png";
      },
      "");
}

// A whole number in decimal digits, lowest to highest: no sign, no blank, no
// octal or hexadecimal prefix ("010" is ten, "0x4" is refused).
std::optional<long> WholeInRange(std::string_view digits, long lowest, long highest) {
  long value = 0;
  const char* end = digits.data() + digits.size();
  const auto [stop, error] = std::from_chars(digits.data(), end, value);
  if (digits.empty() || digits[0] == '-' || error != std::errc{} || stop != end) return std::nullopt;
  if (value < lowest || value > highest) return std::nullopt;
  return value;
}

// WIDTHxHEIGHT, each a whole number in range.
std::optional<FigureSize> ParseFigureSize(std::string_view text) {
  const std::size_t x = text.find('x');
  if (x == std::string_view::npos) return std::nullopt;
  const std::optional<long> width = WholeInRange(text.substr(0, x), SmallestFigureWidth, LargestFigureSide);
  const std::optional<long> height = WholeInRange(text.substr(x + 1), SmallestFigureHeight, LargestFigureSide);
  if (!width || !height) return std::nullopt;
  return FigureSize{static_cast<int>(*width), static_cast<int>(*height)};
}

CLI::Validator FigureSizeText() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        if (ParseFigureSize(text)) return {};
        return InQuotes(text) + " is not WIDTHxHEIGHT with a width of " + std::to_string(SmallestFigureWidth) + " to " +
               std::to_string(LargestFigureSide) + " and a height of " + std::to_string(SmallestFigureHeight) +
               " to " + std::to_string(LargestFigureSide);
      },
      "");
}

// A whole number option, checked by WholeInRange.
CLI::Validator WholeNumber(long lowest, long highest) {
  return CLI::Validator(
      [lowest, highest](std::string& text) -> std::string {
        if (const std::optional<long> value = WholeInRange(text, lowest, highest)) {
          text = std::to_string(*value);
          return {};
        }
        return InQuotes(text) + " is not a whole number from " + std::to_string(lowest) + " to " + std::to_string(highest);
      },
      "");
}

// A file to write must have a name: an empty one would be standard output.
CLI::Validator FileName() {
  return CLI::Validator([](std::string& text) -> std::string { return text.empty() ? "an empty file name" : ""; },
                        "");
}

// One of a few words, in any letter case; the option receives the word's
// value as a number.  Nothing else is taken, the values' numbers neither.
template <typename T>
CLI::Validator Choice(std::vector<std::pair<std::string, T>> words) {
  return CLI::Validator(
      [words = std::move(words)](std::string& text) -> std::string {
        std::string list;
        for (const auto& [word, value] : words) {
          if (CLI::detail::to_lower(text) == word) {
            text = std::to_string(static_cast<int>(value));
            return {};
          }
          list += (list.empty() ? "" : ", ") + word;
        }
        return InQuotes(text) + " is not one of " + list;
      },
      "");
}

// One character that cannot start or end a value: not a digit, a sign, a
// decimal mark, a separator, a quote, a blank or a line end.
CLI::Validator CommentCharacter() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        if (text.size() == 1 && std::string_view("0123456789+-.,;\" \t\r\n").find(text[0]) == std::string_view::npos &&
            text[0] != 0)
          return {};
        return InQuotes(text) + " is not one character other than a digit, a sign, a point, a comma, a semicolon, a "
                                "quote or a blank";
      },
      "");
}

void DescribeInputs(CLI::App& app, CommandLineOptions& o) {
  app.add_option("FILE", o.file, "The data file")->required();
  app.add_option("-s,--standard", o.standard, "the standard: a field number (from 1) or a field name")
      ->required()
      ->type_name("FIELD")
      ->group(FieldsGroup);
  app.add_option("-t,--tested", o.tested,
                 "the tested field or fields, numbers or names, comma-separated or repeated: one analysis each")
      ->required()
      ->delimiter(',')
      ->allow_extra_args(false)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
      ->type_name("FIELD[,FIELD]...")
      ->group(FieldsGroup);
  app.add_option("--by", o.by,
                 "one analysis per group: per value of FIELD (a number or a name; its values text or numbers), "
                 "in the order first seen")
      ->type_name("FIELD")
      ->group(FieldsGroup);
  app.add_option("--fields", o.fields, "values per observation (default: those on the first data line)")
      ->transform(WholeNumber(MinimumFields, 100000000))
      ->type_name("N")
      ->group(FieldsGroup);
  app.add_option("--names", o.names, "the field names (default: the heading line's, else 1, 2, ...)")
      ->delimiter(',')
      ->allow_extra_args(false)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
      ->type_name("NAME[,NAME]...")
      ->group(FieldsGroup);
}

void DescribeReading(CLI::App& app, CommandLineOptions& o) {
  CLI::Option* heading =
      app.add_flag_function(
             "--heading", [&o](std::int64_t) { o.heading = true; },
             "the first line holds the field names (default: judged from the first two lines)")
          ->group(ReadingGroup);
  app.add_flag_function(
         "--no-heading", [&o](std::int64_t) { o.heading = false; }, "the first line holds values")
      ->excludes(heading)
      ->group(ReadingGroup);
  app.add_option_function<std::string>(
         "--comment", [&o](const std::string& text) { o.comment = text[0]; },
         "skip the lines that begin with CHAR (default: none)")
      ->check(CommentCharacter())
      ->type_name("CHAR")
      ->group(ReadingGroup);
  app.add_flag("--decimal-comma", o.decimalComma,
               "semicolons separate the values and commas mark the decimals (R's write.csv2, spreadsheets in "
               "most of Europe)")
      ->group(ReadingGroup);
  app.add_flag("--binary-values", o.binaryValues,
               "take each value as the binary number nearest its text, as the R and Python packages take their "
               "arrays (default: as the decimal written, on which ties, slopes and differences are decided)")
      ->group(ReadingGroup);
  app.add_option("--missing", o.skipMissing,
                 "a missing standard or tested value (NA, -, empty): stop (the default) names its line; skip "
                 "leaves its observation out and the outputs say which lines")
      ->transform(Choice<bool>({{"stop", false}, {"skip", true}}))
      ->type_name("stop|skip")
      ->group(ReadingGroup);
  app.add_option("--threads", o.threads, "threads reading and analysing the file (default: the cores this process may use; one for a "
                 "file under 256 KiB)")
      ->transform(WholeNumber(1, 1024))
      ->type_name("N")
      ->group(ReadingGroup);
}

void DescribeLevels(CLI::App& app, CommandLineOptions& o) {
  app.add_option("--normality-level", o.choices.normalityReference,
                 "the normality test's level: " + ListLevels(NormalityLevelMenu) + " (default .05)")
      ->transform(MenuLevel(NormalityLevelMenu))
      ->type_name("P")
      ->group(LevelsGroup);
  app.add_option_function<std::string>(
         "--level", [&o](const std::string& text) { o.choices.twoSidedLevel = *StrictNumber(text); },
         "the intervals' two-sided probability level (default .05; 0 or less keeps it): its half must lie "
         "between 0 and .5")
      ->check(TwoSidedLevel())
      ->type_name("P")
      ->group(LevelsGroup);
  app.add_option("--confidence", o.choices.confidenceReference,
                 "the tolerance interval's confidence: " + ListLevels(ToleranceConfidenceMenu) + " (default .95)")
      ->transform(MenuLevel(ToleranceConfidenceMenu))
      ->type_name("G")
      ->group(LevelsGroup);
  app.add_option("--proportion", o.choices.proportionReference,
                 "the tolerance interval's proportion: " + ListLevels(ToleranceProportionMenu) + " (default .95)")
      ->transform(MenuLevel(ToleranceProportionMenu))
      ->type_name("P")
      ->group(LevelsGroup);
}

// A positive, finite number.
CLI::Validator PositiveNumber() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        const std::optional<double> value = StrictNumber(text);
        if (value && *value > 0 && std::isfinite(*value)) return {};
        return InQuotes(text) + " is not a positive number";
      },
      "");
}

void DescribeAgreement(CLI::App& app, CommandLineOptions& o) {
  app.add_flag("--agreement", o.agreement,
               "also the agreement of the differences tested - standard with the standard: proportional bias, "
               "heteroscedasticity, limits of agreement (normal, by level and non-parametric), concordance, Deming "
               "and Passing-Bablok regression")
      ->group(AgreementGroup);
  app.add_option_function<std::string>(
         "--deming-ratio", [&o](const std::string& text) { o.demingRatio = *StrictNumber(text); },
         "the Deming regression's ratio of the standard's error variance to the tested method's (default 1)")
      ->check(PositiveNumber())
      ->type_name("LAMBDA")
      ->group(AgreementGroup);
}

// Numbers separated by commas, each as StrictNumber reads it, at most
// MaximumDecisionLevels of them.
std::optional<std::vector<double>> ParseLevels(std::string_view text) {
  std::vector<double> levels;
  for (;;) {
    const std::size_t comma = text.find(',');
    const std::optional<double> level = StrictNumber(text.substr(0, comma));
    if (!level || !std::isfinite(*level)) return std::nullopt;
    levels.push_back(*level);
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  if (levels.size() > MaximumDecisionLevels) return std::nullopt;
  return levels;
}

CLI::Validator LevelList() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        if (ParseLevels(text)) return {};
        return InQuotes(text) + " is not a list of up to " + std::to_string(MaximumDecisionLevels) +
               " numbers separated by commas";
      },
      "");
}

// The regressions' options beyond their lines; those that only add measures
// need --agreement.
void DescribeRegressions(CLI::App& app, RegressionOptions& o) {
  CLI::Option* agreement = app.get_option("--agreement");
  app.add_option_function<std::string>(
         "--decision-levels", [&o](const std::string& text) { o.decisionLevels = *ParseLevels(text); },
         "the bias tested - standard at these levels of the standard, with its interval, from least squares, "
         "Deming and Passing-Bablok")
      ->check(LevelList())
      ->needs(agreement)
      ->type_name("X[,X]...")
      ->group(AgreementGroup);
  CLI::Option* bootstrap =
      app.add_option("--bootstrap", o.bootstrapResamples,
                     "BCa bootstrap intervals from N resamples for Passing-Bablok, Deming, the concordance and the "
                     "decision levels' biases (default: none)")
          ->transform(WholeNumber(1, static_cast<long>(MaximumBootstrapResamples)))
          ->needs(agreement)
          ->type_name("N")
          ->group(AgreementGroup);
  app.add_option("--seed", o.bootstrapSeed,
                 "the bootstrap's seed, 0 to 2^63 - 1 (default " + std::to_string(DefaultBootstrapSeed) +
                     "): the same seed draws the same resamples on every machine and thread count")
      ->transform(WholeNumber(0, static_cast<long>(MaximumBootstrapSeed)))
      ->needs(bootstrap)
      ->type_name("S")
      ->group(AgreementGroup);
  app.add_option("--deming", o.deming,
                 "unweighted (the default): Deming's regression, errors of constant variance; weighted: Linnet's "
                 "iteratively reweighted regression for errors proportional to the level")
      ->transform(Choice<DemingWeighting>(
          {{"unweighted", DemingWeighting::Unweighted}, {"weighted", DemingWeighting::Weighted}}))
      ->type_name("unweighted|weighted")
      ->group(AgreementGroup);
}

// The limits of agreement's own choices, each one of the words the analysis
// names them by.
void DescribeLimits(CLI::App& app, CommandLineOptions& o) {
  app.add_option("--difference", o.difference,
                 "the limits of agreement's differences: absolute (the default), percent (of the standard, or of "
                 "the mean of both with --against mean) or ratio (tested / standard, from the log ratios)")
      ->transform(Choice<DifferenceScale>({{std::string(DifferenceScaleName(DifferenceScale::Absolute)),
                                            DifferenceScale::Absolute},
                                           {std::string(DifferenceScaleName(DifferenceScale::Percent)),
                                            DifferenceScale::Percent},
                                           {std::string(DifferenceScaleName(DifferenceScale::Ratio)),
                                            DifferenceScale::Ratio}}))
      ->type_name("absolute|percent|ratio")
      ->group(AgreementGroup);
  app.add_option("--against", o.against,
                 "the level the differences are set against in the proportional bias, the heteroscedasticity, "
                 "the limits by level, percent differences and the figure: standard (the default) or mean (of both "
                 "methods)")
      ->transform(Choice<DifferenceReference>(
          {{std::string(DifferenceReferenceName(DifferenceReference::Standard)), DifferenceReference::Standard},
           {std::string(DifferenceReferenceName(DifferenceReference::Mean)), DifferenceReference::Mean}}))
      ->type_name("standard|mean")
      ->group(AgreementGroup);
}

// Repeated measurements: the subject field adds the limits of repeated
// measures to the agreement block, so it needs --agreement, and the model of
// the replicates needs a subject field.
void DescribeRepeatedMeasures(CLI::App& app, CommandLineOptions& o) {
  CLI::Option* subject =
      app.add_option("--subject", o.subject,
                     "with --agreement, several pairs per subject: FIELD (a number or a name; its values text or "
                     "numbers) names each observation's subject, for the limits of agreement from the between- and "
                     "within-subject variances with MOVER intervals")
          ->needs(app.get_option("--agreement"))
          ->type_name("FIELD")
          ->group(AgreementGroup);
  app.add_option("--replicates", o.replicates,
                 "the subjects' pairs: varying (the default: the true value may change between them) or fixed (one "
                 "true value per subject)")
      ->transform(Choice<ReplicateModel>(
          {{std::string(ReplicateModelName(ReplicateModel::Varying)), ReplicateModel::Varying},
           {std::string(ReplicateModelName(ReplicateModel::Fixed)), ReplicateModel::Fixed}}))
      ->needs(subject)
      ->type_name("varying|fixed")
      ->group(AgreementGroup);
}

void DescribeOutputs(CLI::App& app, CommandLineOptions& o) {
  app.add_option("--format", o.format,
                 "screen (the default): the result screen's rows; json; csv: a heading line and one line per "
                 "analysis; html: one self-contained page to share, with the figure")
      ->transform(Choice<OutputFormat>({{"screen", OutputFormat::Screen},
                                        {"json", OutputFormat::Json},
                                        {"csv", OutputFormat::Csv},
                                        {"html", OutputFormat::Html}}))
      ->type_name("screen|json|csv|html")
      ->group(OutputGroup);
  CLI::Option* output = app.add_option("-o,--output", o.output, "write the results to FILE (default: standard output)")
                            ->check(FileName())
                            ->type_name("FILE")
                            ->group(OutputGroup);
  app.add_flag("--append", o.append,
               "append to the -o file, each run under a lock: csv writes its heading only to an empty file, json "
               "one compact object per line (JSON Lines)")
      ->needs(output)
      ->group(OutputGroup);
  app.add_option("--plot", o.plot,
                 "draw the figure into FILE (.svg, .pdf or .png); with several tested fields one file each, "
                 "FILE's stem, a hyphen and the field number; with --by one per group, FILE's stem, a hyphen and "
                 "the group")
      ->check(FileName() & FigureFile())
      ->type_name("FILE")
      ->group(OutputGroup);
  app.add_option_function<std::string>(
         "--plot-size", [&o](const std::string& text) { o.plotSize = *ParseFigureSize(text); },
         "the figure's size in pixels, 640x480 to 10000x10000 (SVG and PDF at 96 per inch; default 1200x900)")
      ->check(FigureSizeText())
      ->type_name("WxH")
      ->group(OutputGroup);
  app.add_option_function<int>(
         "--precision", [&o](int precision) { o.precision = static_cast<Precision>(precision); },
         "double (the default): compensated sums, exact quantiles and an exact sort, whose error grows "
         "neither with n nor with an offset; single: the dialogue's arithmetic, warned of beyond its limits")
      ->transform(Choice<Precision>({{"single", Precision::Single}, {"double", Precision::Double}}))
      ->type_name("single|double")
      ->group(OutputGroup);
  app.add_flag("-q,--quiet", o.quiet, "no progress bar on standard error")->group(OutputGroup);
}

}  // namespace

std::optional<double> StrictNumber(std::string_view text) {
  if (text.empty() || text.find_first_of(" \t\r\n") != std::string_view::npos) return std::nullopt;
  const Conversion number = ConvertNumber(text, Precision::Double);
  if (!number.hasDigits || number.overflow || number.end != text.size()) return std::nullopt;
  return number.value;
}

ParsedCommandLine ParseCommandLine(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
  CLI::App app(Description, "errscope");
  app.formatter(std::make_shared<HelpFormat>(Usage));
  app.footer(Footer);
  // An option given twice takes its last value, as GNU programs do.
  app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  CommandLineOptions options;
  DescribeInputs(app, options);
  DescribeReading(app, options);
  DescribeLevels(app, options);
  DescribeAgreement(app, options);
  DescribeRegressions(app, options.regressions);
  DescribeLimits(app, options);
  DescribeRepeatedMeasures(app, options);
  DescribeOutputs(app, options);
  // Set last, so that --help lists them last.
  app.set_help_flag("-h,--help", "print this help and exit")->group(ProgramGroup);
  app.set_version_flag("--version", Version, "print the version and exit")->group(ProgramGroup);
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    out << app.help();
    return {};
  } catch (const CLI::CallForVersion&) {
    out << Version << '\n';
    return {};
  } catch (const CLI::ParseError& error) {
    err << "errscope: " << TerminalText(error.what()) << '\n' << Hint << '\n';
    return {std::nullopt, 2};
  }
  if (options.append && options.format == OutputFormat::Html) {
    err << "errscope: --append does not take --format html: a page is written whole\n" << Hint << '\n';
    return {std::nullopt, 2};
  }
  return {options, 0};
}

}  // namespace errscope

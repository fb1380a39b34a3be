#include "cli/run_command_line.h"

#include <exception>
#include <filesystem>
#include <fstream>
#include <new>
#include <vector>

#include "cli/choices.h"
#include "cli/data_input.h"
#include "cli/failure.h"
#include "cli/figure.h"
#include "cli/options.h"
#include "cli/outputs.h"
#include "cli/progress_bar.h"
#include "core/arrays.h"

namespace errscope {

namespace {

constexpr const char* Hint = "Try 'errscope --help' for more information.";

// Single precision where the dialogue itself could hold the file (its data
// matrix of (rows + 1) × (fields + 1) single values in one array), double beyond.
bool dialogueCouldHold(std::size_t rows, std::size_t fields) {
  return (rows + 1) * (fields + 1) * ElementBytes <= MaxArrayBytes;
}

Precision precisionFor(const CommandLineOptions& o, std::size_t rows, std::size_t fields) {
  switch (o.precision) {
    case PrecisionChoice::Single: return Precision::Single;
    case PrecisionChoice::Double: return Precision::Double;
    case PrecisionChoice::Automatic: break;
  }
  return dialogueCouldHold(rows, fields) ? Precision::Single : Precision::Double;
}

struct Fields {
  FieldRef standard;
  std::vector<FieldRef> tested;
};

Fields resolveFields(const CommandLineOptions& o, const DataTable& table) {
  const auto ref = [&](const std::string& given, const char* role) {
    const std::size_t number = ResolveField(given, table, role);
    return FieldRef{static_cast<int>(number), table.name(number)};
  };
  Fields fields{ref(o.standard, "standard"), {}};
  for (const std::string& field : o.tested) {
    FieldRef tested = ref(field, "tested");
    if (tested.number == fields.standard.number)
      throw UsageError("the standard and the tested field are the same (field " + std::to_string(tested.number) +
                       ")");
    fields.tested.push_back(std::move(tested));
  }
  return fields;
}

std::vector<AnalysisReport> analyseAll(const CommandLineOptions& o, const DataTable& table, const Fields& fields,
                                       ProgressBar& bar) {
  const bool precise = table.precision == Precision::Double;
  const AnalysisChoices choices{o.normalityColumn, o.twoSidedLevel, o.confidenceChoice, o.proportionChoice,
                                precise ? ValuePrecision::Double : ValuePrecision::Single};
  AnalysisHooks hooks{&bar, [&table](std::size_t i) { return table.place(i); }};
  // The analysis takes double values; single ones are held as double, exactly.
  std::vector<std::vector<double>> held;
  const auto valuesOf = [&](const FieldRef& field) -> std::span<const double> {
    const auto number = static_cast<std::size_t>(field.number);
    if (precise) return table.column<double>(number);
    const std::span<const float> singles = table.column<float>(number);
    return held.emplace_back(singles.begin(), singles.end());
  };
  held.reserve(fields.tested.size() + 1);
  std::vector<AnalysisReport> reports;
  const std::span<const double> standard = valuesOf(fields.standard);
  for (const FieldRef& tested : fields.tested) {
    AnalysisReport report;
    report.file = o.file;
    report.standard = fields.standard;
    report.tested = tested;
    report.normalityLevel = o.normalityLevelText;
    report.confidence = ConfidenceLevelTexts[static_cast<std::size_t>(o.confidenceChoice - 1)];
    report.proportion = ProportionLevelTexts[static_cast<std::size_t>(o.proportionChoice - 1)];
    report.analysis = Analyse(standard, valuesOf(tested), choices, hooks);
    reports.push_back(std::move(report));
  }
  return reports;
}

void writeResults(const CommandLineOptions& o, std::span<const AnalysisReport> reports, std::ostream& out) {
  std::ofstream file;
  bool heading = true;
  if (!o.output.empty()) {
    std::error_code ignored;
    heading = !(o.append && std::filesystem::file_size(o.output, ignored) > 0 && !ignored);
    file.open(o.output, o.append ? std::ios::app : std::ios::trunc);
    if (!file) throw AnalysisFailure(msg::PathFileAccess, "cannot write " + o.output);
  }
  std::ostream& to = o.output.empty() ? out : file;
  switch (o.format) {
    case OutputFormat::Screen: WriteScreen(to, reports); break;
    case OutputFormat::Json: WriteJson(to, reports); break;
    case OutputFormat::Csv: WriteCsv(to, reports, heading); break;
  }
  to.flush();
  if (!to) throw AnalysisFailure(msg::DeviceIO, "cannot write " + (o.output.empty() ? "the results" : o.output));
}

void drawFigures(const CommandLineOptions& o, std::span<const AnalysisReport> reports) {
  if (o.plot.empty()) return;
  for (const AnalysisReport& report : reports) {
    std::string path = o.plot;
    if (reports.size() > 1) {
      const std::filesystem::path p(o.plot);
      path = (p.parent_path() / (p.stem().string() + "-" + std::to_string(report.tested.number) +
                                 p.extension().string()))
                 .string();
    }
    WriteFigure(path, report, {o.plotWidth, o.plotHeight});
  }
}

int run(const CommandLineOptions& o, std::ostream& out, std::ostream& err, bool showProgress) {
  ProgressBar bar(err, showProgress && !o.quiet);
  DataTable table = OpenDataTable({o.file, o.fields, o.names, o.decimalComma});
  const Fields fields = resolveFields(o, table);
  ReadChoices reading;
  reading.fields.push_back(static_cast<std::size_t>(fields.standard.number));
  for (const FieldRef& tested : fields.tested) reading.fields.push_back(static_cast<std::size_t>(tested.number));
  reading.precision = [&](std::size_t rows) { return precisionFor(o, rows, table.fields); };
  reading.missing = o.skipMissing ? MissingValues::Skip : MissingValues::Stop;
  reading.threads = o.threads;
  ReadDataValues(table, reading, &bar);
  const std::vector<AnalysisReport> reports = analyseAll(o, table, fields, bar);
  bar.finish();
  writeResults(o, reports, out);
  drawFigures(o, reports);
  return 0;
}

}  // namespace

int RunCommandLine(int argc, const char* const* argv, std::ostream& out, std::ostream& err, bool errIsTerminal) {
  const ParsedCommandLine parsed = ParseCommandLine(argc, argv, out, err);
  if (!parsed.options) return parsed.exitStatus;
  try {
    return run(*parsed.options, out, err, errIsTerminal);
  } catch (const UsageError& error) {
    err << "errscope: " << error.what() << '\n' << Hint << '\n';
    return 2;
  } catch (const AnalysisFailure& failure) {
    err << "errscope: " << failure.text() << '\n';
  } catch (const FatalError& error) {
    err << "errscope: " << error.message() << '\n';
  } catch (const std::bad_alloc&) {
    err << "errscope: " << msg::OutOfMemory << '\n';
  } catch (const std::exception& error) {
    // Last resort, as in the dialogue: nothing escapes, the run ends in order.
    err << "errscope: " << error.what() << '\n';
  }
  return 1;
}

}  // namespace errscope

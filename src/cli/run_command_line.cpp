#include "cli/run_command_line.h"

#include <exception>
#include <filesystem>
#include <fstream>
#include <new>
#include <optional>
#include <vector>

#include "analysis/agreement.h"
#include "analysis/failure.h"
#include "analysis/run_analysis.h"
#include "analysis/steps.h"
#include "cli/data_input.h"
#include "cli/figure_file.h"
#include "cli/figure_module.h"
#include "cli/figure_request.h"
#include "cli/options.h"
#include "cli/outputs.h"
#include "cli/progress_bar.h"
#include "cli/usage_error.h"

namespace errscope {

namespace {

constexpr const char* Hint = "Try 'errscope --help' for more information.";

Precision PrecisionFor(const CommandLineOptions& o, std::size_t rows, std::size_t fields) {
  return o.precision ? *o.precision : AutomaticPrecision(rows, fields);
}

struct Fields {
  FieldLabel standard;
  std::vector<FieldLabel> tested;
};

Fields ResolveFields(const CommandLineOptions& o, const DataTable& table) {
  const auto label = [&](const std::string& given, const char* role) {
    const std::size_t number = ResolveField(given, table, role);
    return FieldLabel{static_cast<int>(number), table.name(number)};
  };
  Fields fields{label(o.standard, "standard"), {}};
  for (const std::string& field : o.tested) {
    FieldLabel tested = label(field, "tested");
    if (tested.number == fields.standard.number)
      throw UsageError("the standard and the tested field are the same (field " + std::to_string(tested.number) +
                       ")");
    fields.tested.push_back(std::move(tested));
  }
  return fields;
}

const char* StepName(LongStep step) {
  switch (step) {
    case LongStep::Sorting: return "sorting";
    case LongStep::Correlation: return "correlation";
    case LongStep::Jackknife: break;
  }
  return "jackknife";
}

AnalysisHooks HooksFor(ProgressBar& bar, const DataTable& table) {
  AnalysisHooks hooks;
  hooks.progress = [&bar](LongStep step, std::size_t done, std::size_t total) {
    if (done == 0)
      bar.start(StepName(step), total);
    else
      bar.update(done);
  };
  hooks.place = [&table](std::size_t i) { return table.place(i); };
  return hooks;
}

struct Analysed {
  AnalysisResult result;
  std::string figure;  // the figure's document, when one is drawn
};

// The observations --missing skip left out, for every output.
void NoteLeftOut(AnalysisResult& result, const LeftOut& leftOut) {
  result.leftOut = leftOut.count;
  result.leftOutLines = leftOut.firstLines;
}

// A figure draws the agreement measures' lines, so they are computed when a
// figure is drawn; the outputs show them only when --agreement asks.
template <typename T>
std::vector<Analysed> AnalyseAs(const CommandLineOptions& o, const DataTable& table, const Fields& fields,
                                const AnalysisChoices& choices, const AnalysisHooks& hooks,
                                const FigureModule* figures) {
  const std::span<const T> standard = table.column<T>(static_cast<std::size_t>(fields.standard.number));
  std::vector<Analysed> analysed;
  for (const FieldLabel& tested : fields.tested) {
    const std::span<const T> values = table.column<T>(static_cast<std::size_t>(tested.number));
    AnalysisSeries<T> series;
    Analysed a;
    a.result = RunAnalysis<T>({o.file, fields.standard, tested, choices, table.fields}, standard, values, series, hooks);
    NoteLeftOut(a.result, table.leftOut);
    if (o.agreement || figures)
      WithContext([&] { MeasureAgreement<T>(a.result, standard, values, o.demingRatio); },
                  [] { return std::string("while computing the agreement measures"); });
    if (figures) {
      const FigureRequest request =
          FigureRequestFor<T>(a.result, standard, values, series, o.plotSize, FigureFormatOf(o.plot));
      a.figure = figures->draw(request.view());
      if (!o.agreement) a.result.agreement.reset();
    }
    analysed.push_back(std::move(a));
  }
  return analysed;
}

void WriteResults(const CommandLineOptions& o, std::span<const AnalysisResult> results, std::ostream& out) {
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
    case OutputFormat::Screen: WriteScreen(to, results); break;
    case OutputFormat::Json: WriteJson(to, results); break;
    case OutputFormat::Csv: WriteCsv(to, results, heading); break;
  }
  to.flush();
  if (!to) throw AnalysisFailure(msg::DeviceIO, "cannot write " + (o.output.empty() ? "the results" : o.output));
}

void WriteFigures(const CommandLineOptions& o, std::span<const Analysed> analysed) {
  if (o.plot.empty()) return;
  for (const Analysed& a : analysed) {
    std::string path = o.plot;
    if (analysed.size() > 1) {
      const std::filesystem::path p(o.plot);
      path = (p.parent_path() / (p.stem().string() + "-" + std::to_string(a.result.tested.number) +
                                 p.extension().string()))
                 .string();
    }
    WriteFigure(path, a.figure);
  }
}

int Run(const CommandLineOptions& o, std::ostream& out, std::ostream& err, bool showProgress) {
  ProgressBar bar(err, showProgress && !o.quiet);
  // Loaded first, so that a missing module stops the run before the reading.
  std::optional<FigureModule> figures;
  if (!o.plot.empty()) figures = FigureModule::Load();
  DataTable table = OpenDataTable({o.file, o.fields, o.names, o.decimalComma});
  const Fields fields = ResolveFields(o, table);
  ReadChoices reading;
  reading.fields.push_back(static_cast<std::size_t>(fields.standard.number));
  for (const FieldLabel& tested : fields.tested) reading.fields.push_back(static_cast<std::size_t>(tested.number));
  reading.precision = [&](std::size_t rows) { return PrecisionFor(o, rows, table.fields); };
  reading.missing = o.skipMissing ? MissingValues::Skip : MissingValues::Stop;
  reading.threads = o.threads;
  ReadDataValues(table, reading, &bar);
  AnalysisChoices choices = o.choices;
  choices.precision = table.precision;
  const AnalysisHooks hooks = HooksFor(bar, table);
  const FigureModule* figure = figures ? &*figures : nullptr;
  const std::vector<Analysed> analysed = choices.precision == Precision::Single
                                             ? AnalyseAs<float>(o, table, fields, choices, hooks, figure)
                                             : AnalyseAs<double>(o, table, fields, choices, hooks, figure);
  bar.finish();
  std::vector<AnalysisResult> results;
  for (const Analysed& a : analysed) results.push_back(a.result);
  if (!results.empty() && results.front().singleBeyondDialogue)
    err << "errscope: warning: " << SinglePrecisionWarning << '\n';
  WriteResults(o, results, out);
  WriteFigures(o, analysed);
  return 0;
}

}  // namespace

int RunCommandLine(int argc, const char* const* argv, std::ostream& out, std::ostream& err, bool errIsTerminal) {
  const ParsedCommandLine parsed = ParseCommandLine(argc, argv, out, err);
  if (!parsed.options) return parsed.exitStatus;
  try {
    return Run(*parsed.options, out, err, errIsTerminal);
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

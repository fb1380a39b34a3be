#include "cli/run_command_line.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <exception>
#include <filesystem>
#include <new>
#include <optional>
#include <vector>

#include "analysis/analyse.h"
#include "analysis/failure.h"
#include "analysis/menus.h"
#include "analysis/rules.h"
#include "cli/appended_file_check.h"
#include "cli/data_input.h"
#include "cli/interrupt_cleanup.h"
#include "cli/options.h"
#include "cli/output_files.h"
#include "cli/progress_bar.h"
#include "cli/usage_error.h"
#include "core/thread_pool.h"
#include "core/usable_cores.h"
#include "drawing/figure_module.h"
#include "drawing/figure_request.h"
#include "results/csv_document.h"
#include "results/json_document.h"
#include "results/screen_document.h"
#include "results/shown_text.h"

namespace errscope {

namespace {

constexpr const char* Hint = "Try 'errscope --help' for more information.";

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
    if (SameField(fields.standard.number, tested.number))
      throw UsageError(std::string(SameFieldMessage) + " (field " + std::to_string(tested.number) + ")");
    fields.tested.push_back(std::move(tested));
  }
  return fields;
}

// Below this size a file is read and analysed on one thread by default:
// waking threads would cost more than they save (measured in the manual,
// Performance).
constexpr std::uint64_t OneThreadBelowBytes = 256 * 1024;

// A file whose size is not known (a pipe) may be large.
unsigned ThreadsFor(const CommandLineOptions& o, std::uint64_t fileBytes) {
  if (o.threads != 0) return o.threads;
  return fileBytes != 0 && fileBytes < OneThreadBelowBytes ? 1 : UsableCores();
}

// The size of what is read, for a message: the file's bytes when known.
std::string ReadingSize(const DataTable& table) {
  if (table.fileBytes == 0) return ShownFileName(table.file);
  return ShownFileName(table.file) + " holds " + std::to_string(table.fileBytes) + " bytes";
}

// Tells once, at the end of the run, when no thread could be started besides
// the calling one although more were asked for (the run went on without them).
struct ThreadNote {
  const ThreadPool& pool;
  std::ostream& err;
  ~ThreadNote() {
    if (const int error = pool.startFailure(); error != 0)
      err << "errscope: note: no thread could be started besides the first (" << std::strerror(error)
          << "); the run went on on one thread\n";
  }
};

constexpr const char* MemoryAdvice = "free memory or raise the limit (ulimit -v, the container's memory limit)";

// Runs step(); a shortage of memory leaves as a message that says what needed
// it, at what size, and what the user can do.
template <typename Step>
decltype(auto) NeedingMemory(const std::string& what, const std::string& size, Step&& step) {
  try {
    return step();
  } catch (const std::bad_alloc&) {
    throw AnalysisFailure("not enough memory for " + what + " at this size", size + "; " + MemoryAdvice);
  } catch (const AnalysisFailure& failure) {
    if (failure.kind() != FailureKind::Resource) throw;
    const bool agreement = failure.what() == NoMemoryForAgreement;
    throw AnalysisFailure(failure.what(), failure.context() + "; " +
                                              (agreement ? "leave out --agreement (and --plot, which draws them), or "
                                                         : "") +
                                              MemoryAdvice);
  }
}

const char* StepName(LongStep step) {
  switch (step) {
    case LongStep::Sorting: return "sorting";
    case LongStep::Correlation: return "correlation";
    case LongStep::Jackknife: break;
  }
  return "jackknife";
}

// The analysis's options from the command line's: the menus' entries by
// their values, the rest as given.  A figure draws the agreement measures'
// lines, so those are computed when a figure is drawn (Passing–Bablok only
// up to FigurePassingBablokLimit observations without --agreement); the
// outputs show the measures only when --agreement asks.
AnalysisOptions OptionsFor(const CommandLineOptions& o, Precision precision, ProgressBar& bar,
                           const ParallelFor& parallel) {
  AnalysisOptions a;
  a.precision = precision;
  a.normalityLevel = ChosenEntry(NormalityLevelMenu, o.choices.normalityReference).value;
  a.twoSidedLevel = o.choices.twoSidedLevel;
  a.confidence = ChosenEntry(ToleranceConfidenceMenu, o.choices.confidenceReference).value;
  a.proportion = ChosenEntry(ToleranceProportionMenu, o.choices.proportionReference).value;
  a.agreement = o.agreement || !o.plot.empty();
  a.agreementScope = o.agreement ? AgreementScope::All : AgreementScope::FigureLines;
  a.demingRatio = o.demingRatio;
  a.keepSeries = !o.plot.empty();
  a.parallel = &parallel;
  a.progress = [&bar](LongStep step, std::size_t done, std::size_t total) {
    if (done == 0)
      bar.start(StepName(step), total);
    else
      bar.update(done);
  };
  return a;
}

DataSource SourceOf(const DataTable& table) {
  DataSource source;
  source.name = table.file;
  source.fields = table.fields;
  source.lineOf = [&table](std::size_t i) { return table.lines.lineOf(i); };
  source.leftOut.count = table.leftOut.count;
  source.leftOut.firstLines = table.leftOut.firstLines;
  source.notes = table.notes;
  return source;
}

// The series of a field, with its decimals written when they were read.
template <typename T>
NamedSeries SeriesOf(const DataTable& table, const FieldLabel& field) {
  const auto number = static_cast<std::size_t>(field.number);
  NamedSeries series{field, table.column<T>(number)};
  if (const std::optional<int> decimals = table.decimalsOf(number))
    series.written = WrittenDecimals{table.nearestOf(number), *decimals};
  return series;
}

struct Analysed {
  AnalysisResult result;
  std::string figure;  // the figure's document, when one is drawn
};

// The figure of an analysis, from the values it read and the series it kept.
std::string DrawFigure(const CommandLineOptions& o, const FigureModule& module, const Analysis& analysis) {
  return module.draw(FigureRequestFor(analysis, o.plotSize, FigureFormatOf(o.plot)).view());
}

// The columns read, which nothing reads after the analysis, and the reading
// window's memory, made the length of a column (its pages touched already,
// the rest taken as needed): the analysis writes its errors over the first
// and its normal scores into the second where its options let it.
template <typename T>
HandedOver HandOver(DataTable& table, const Fields& fields) {
  HandedOver handed;
  handed.standard = table.columnToHandOver<T>(static_cast<std::size_t>(fields.standard.number));
  for (const FieldLabel& field : fields.tested)
    handed.tested.push_back(table.columnToHandOver<T>(static_cast<std::size_t>(field.number)));
  table.window.resize(std::max(table.window.size(), table.observations * sizeof(T)));
  handed.spare = std::as_writable_bytes(std::span(table.window.data(), table.window.size()));
  return handed;
}

// Every tested field at once; with a figure one at a time, so that only one
// analysis's series are held while its figure is drawn.
template <typename T>
std::vector<Analysed> AnalyseAs(const CommandLineOptions& o, DataTable& table, const Fields& fields,
                                AnalysisOptions options, const FigureModule* figures) {
  const NamedSeries standard = SeriesOf<T>(table, fields.standard);
  std::vector<NamedSeries> tested;
  for (const FieldLabel& field : fields.tested) tested.push_back(SeriesOf<T>(table, field));
  const DataSource source = SourceOf(table);
  HandedOver handed;
  if (!options.keepSeries) {
    handed = HandOver<T>(table, fields);
    options.handedOver = &handed;
  }
  std::vector<Analysed> analysed;
  const auto keep = [&](Analysis& analysis, std::string figure) {
    if (!o.agreement) analysis.result.agreement.reset();
    analysed.push_back({std::move(analysis.result), std::move(figure)});
  };
  const auto analyse = [&](std::span<const NamedSeries> some) {
    return NeedingMemory("the analysis", std::to_string(table.observations) + " observations",
                         [&] { return Analyse(standard, some, options, source); });
  };
  if (!figures) {
    for (Analysis& analysis : analyse(tested)) keep(analysis, {});
    return analysed;
  }
  for (const NamedSeries& one : tested) {
    std::vector<Analysis> analyses = analyse(std::span(&one, 1));
    std::string figure = DrawFigure(o, *figures, analyses.front());
    keep(analyses.front(), std::move(figure));
  }
  return analysed;
}

// The figure files: FILE itself, or with several tested fields one per
// field, FILE's stem, a hyphen and the field's number.
std::vector<std::string> FigurePaths(const CommandLineOptions& o, const Fields& fields) {
  std::vector<std::string> paths;
  if (o.plot.empty()) return paths;
  for (const FieldLabel& tested : fields.tested) {
    if (fields.tested.size() == 1) return {o.plot};
    const std::filesystem::path p(o.plot);
    paths.push_back(
        (p.parent_path() / (p.stem().string() + "-" + std::to_string(tested.number) + p.extension().string()))
            .string());
  }
  return paths;
}

std::vector<OutputTarget> OutputTargets(const CommandLineOptions& o, const std::vector<std::string>& figures) {
  std::vector<OutputTarget> targets;
  if (!o.output.empty()) targets.push_back({"-o", o.output, o.append});
  for (const std::string& figure : figures) targets.push_back({"--plot", figure, false});
  return targets;
}

// The results as one document: a file of its own, or (`appended`) a record
// after what the file holds, which is nothing when `empty`: CSV writes its
// heading only then, JSON one line per analysis, the screen format a form
// feed line before a record that follows another.
std::string ResultsDocument(OutputFormat format, std::span<const AnalysisResult> results, bool appended,
                            bool empty) {
  switch (format) {
    case OutputFormat::Screen: return (appended && !empty ? "\f\n" : "") + ScreenDocument(results);
    case OutputFormat::Json: return appended ? JsonLines(results) : JsonDocument(results);
    case OutputFormat::Csv: break;
  }
  return CsvDocument(results, !appended || empty);
}

void WriteToStream(std::ostream& out, const std::string& document) {
  errno = 0;
  out << document;
  out.flush();
  if (!out) throw AnalysisFailure("cannot write the results", std::strerror(errno != 0 ? errno : EIO));
}

// Every document is built whole before its file is opened; the files
// replaced whole take their place together at the end, so a failure on the
// way leaves every file as it was.
void WriteOutputs(const CommandLineOptions& o, std::span<const Analysed> analysed,
                  const std::vector<std::string>& figures, std::ostream& out) {
  std::vector<AnalysisResult> results;
  for (const Analysed& a : analysed) results.push_back(a.result);
  StagedFiles files;
  for (std::size_t k = 0; k < figures.size(); ++k)
    files.stage(figures[k], analysed[k].figure);
  if (o.append)
    AppendRecord(o.output, [&](const AppendedFile& file) {
      CheckAppendable(o.format, file, o.output);
      return ResultsDocument(o.format, results, true, file.size == 0);
    });
  else if (!o.output.empty())
    files.stage(o.output, ResultsDocument(o.format, results, false, true));
  else
    WriteToStream(out, ResultsDocument(o.format, results, false, true));
  files.commit();
}

int Run(const CommandLineOptions& o, std::ostream& out, std::ostream& err, bool showProgress) {
  const InterruptCleanup interrupts;
  ProgressBar bar(err, showProgress && !o.quiet);
  // Loaded first, so that a missing module stops the run before the reading.
  std::optional<FigureModule> module;
  if (!o.plot.empty()) module = FigureModule::Load();
  // Every output's folder is known before the data are read (the figures of
  // several fields go beside --plot's name).
  CheckOutputFolders(OutputTargets(o, o.plot.empty() ? std::vector<std::string>{} : std::vector{o.plot}));
  DataTable table = OpenDataTable({o.file, o.fields, o.names, o.decimalComma, o.heading, o.comment});
  const Fields fields = ResolveFields(o, table);
  const std::vector<std::string> figures = FigurePaths(o, fields);
  CheckOutputTargets(o.file, OutputTargets(o, figures));
  ReadChoices reading;
  reading.fields.push_back(static_cast<std::size_t>(fields.standard.number));
  for (const FieldLabel& tested : fields.tested) reading.fields.push_back(static_cast<std::size_t>(tested.number));
  const Precision precision = o.precision.value_or(Precision::Double);
  reading.precision = [precision](std::size_t) { return precision; };
  reading.missing = o.skipMissing ? MissingValues::Skip : MissingValues::Stop;
  // The decimals written: for the errors of double precision and for the
  // agreement measures (a figure's lines among them).
  reading.decimals = !o.binaryValues && (precision == Precision::Double || o.agreement || !o.plot.empty());
  // The threads of the reading and the analysis, started once there is work
  // for them.
  ThreadPool pool(ThreadsFor(o, table.fileBytes));
  const ThreadNote threadNote{pool, err};
  reading.threads = pool.threads();
  reading.parallel = pool.executor();
  NeedingMemory("reading the data", ReadingSize(table),
                [&] { ReadDataValues(table, reading, &bar); });
  const ParallelFor parallel = pool.executor();
  const AnalysisOptions options = OptionsFor(o, table.precision, bar, parallel);
  const FigureModule* figure = module ? &*module : nullptr;
  const std::vector<Analysed> analysed = table.precision == Precision::Single
                                             ? AnalyseAs<float>(o, table, fields, options, figure)
                                             : AnalyseAs<double>(o, table, fields, options, figure);
  bar.finish();
  for (const std::string& note : table.notes) err << "errscope: warning: " << TerminalText(note) << '\n';
  if (!analysed.empty() && analysed.front().result.singleBeyondDialogue)
    err << "errscope: warning: " << SinglePrecisionWarning << '\n';
  if (!analysed.empty() && analysed.front().result.beyondSimulatedRows)
    err << "errscope: warning: " << BeyondSimulatedRowsWarning << '\n';
  WriteOutputs(o, analysed, figures, out);
  return 0;
}

}  // namespace

int RunCommandLine(int argc, const char* const* argv, std::ostream& out, std::ostream& err, bool errIsTerminal) {
  const ParsedCommandLine parsed = ParseCommandLine(argc, argv, out, err);
  if (!parsed.options) return parsed.exitStatus;
  try {
    return Run(*parsed.options, out, err, errIsTerminal);
  } catch (const UsageError& error) {
    err << "errscope: " << TerminalText(error.what()) << '\n' << Hint << '\n';
    return 2;
  } catch (const AnalysisFailure& failure) {
    err << "errscope: " << TerminalText(failure.text()) << '\n';
  } catch (const FatalError& error) {
    err << "errscope: " << TerminalText(error.message()) << '\n';
  } catch (const std::bad_alloc&) {
    err << "errscope: " << msg::OutOfMemory << '\n';
  } catch (const std::exception& error) {
    // Last resort, as in the dialogue: nothing escapes, the run ends in order.
    err << "errscope: " << TerminalText(error.what()) << '\n';
  }
  return 1;
}

}  // namespace errscope

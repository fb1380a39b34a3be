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
#include "analysis/analyse_groups.h"
#include "analysis/failure.h"
#include "analysis/menus.h"
#include "analysis/rules.h"
#include "cli/appended_file_check.h"
#include "cli/data_input.h"
#include "cli/figure_paths.h"
#include "cli/interrupt_cleanup.h"
#include "cli/options.h"
#include "cli/output_files.h"
#include "cli/progress_bar.h"
#include "cli/usage_error.h"
#include "core/text_util.h"
#include "core/thread_pool.h"
#include "core/usable_cores.h"
#include "drawing/figure_module.h"
#include "drawing/figure_request.h"
#include "results/csv_document.h"
#include "results/html_document.h"
#include "results/json_document.h"
#include "results/screen_document.h"
#include "results/shown_text.h"

namespace errscope {

namespace {

constexpr const char* Hint = "Try 'errscope --help' for more information.";

struct Fields {
  FieldLabel standard;
  std::vector<FieldLabel> tested;
  std::optional<FieldLabel> by;  // the field whose values group the observations
  std::optional<FieldLabel> subject;  // the field whose values name the subjects
};

// The subject field: a field of its own, neither one analysed nor the group
// field (each group would be one subject, whose limits are never defined).
std::optional<FieldLabel> ResolveSubject(const CommandLineOptions& o, const DataTable& table, const Fields& fields) {
  if (!o.subject) return std::nullopt;
  const auto number = static_cast<int>(ResolveField(*o.subject, table, "subject"));
  const auto refuseIf = [number](bool same, const char* role) {
    if (same)
      throw UsageError(std::string("the subject field and the ") + role + " field are the same (field " +
                       std::to_string(number) + ")");
  };
  refuseIf(number == fields.standard.number, "standard");
  for (const FieldLabel& tested : fields.tested) refuseIf(number == tested.number, "tested");
  refuseIf(fields.by && number == fields.by->number, "group");
  return FieldLabel{number, table.name(static_cast<std::size_t>(number))};
}

Fields ResolveFields(const CommandLineOptions& o, const DataTable& table) {
  const auto label = [&](const std::string& given, const char* role) {
    const std::size_t number = ResolveField(given, table, role);
    return FieldLabel{static_cast<int>(number), table.name(number)};
  };
  Fields fields{label(o.standard, "standard"), {}, std::nullopt, std::nullopt};
  for (const std::string& field : o.tested) {
    FieldLabel tested = label(field, "tested");
    if (SameField(fields.standard.number, tested.number))
      throw UsageError(std::string(SameFieldMessage) + " (field " + std::to_string(tested.number) + ")");
    fields.tested.push_back(std::move(tested));
  }
  if (!o.by.empty()) fields.by = label(o.by, "group");
  fields.subject = ResolveSubject(o, table, fields);
  return fields;
}

// Below this size a file is read and analysed on one thread by default:
// waking threads would cost more than they save (measured in the manual,
// Performance).
constexpr std::uint64_t OneThreadBelowBytes = 256 * 1024;

// A file whose size is not known (a pipe) may be large; a bootstrap's
// resamples are work enough for every core, whatever the file's size.
unsigned ThreadsFor(const CommandLineOptions& o, std::uint64_t fileBytes) {
  if (o.threads != 0) return o.threads;
  const bool bootstrap = o.agreement && o.regressions.bootstrapResamples > 0;
  return fileBytes != 0 && fileBytes < OneThreadBelowBytes && !bootstrap ? 1 : UsableCores();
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
    case LongStep::Groups: return "groups";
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
                           const ParallelFor& parallel, bool pageFigures) {
  AnalysisOptions a;
  a.precision = precision;
  a.normalityLevel = ChosenEntry(NormalityLevelMenu, o.choices.normalityReference).value;
  a.twoSidedLevel = o.choices.twoSidedLevel;
  a.confidence = ChosenEntry(ToleranceConfidenceMenu, o.choices.confidenceReference).value;
  a.proportion = ChosenEntry(ToleranceProportionMenu, o.choices.proportionReference).value;
  const bool figures = !o.plot.empty() || pageFigures;
  a.agreement = o.agreement || figures;
  a.agreementScope = o.agreement ? AgreementScope::All : AgreementScope::FigureLines;
  a.demingRatio = o.demingRatio;
  a.regressions = o.regressions;
  a.difference = o.difference;
  a.against = o.against;
  a.replicates = o.replicates;
  a.missing = o.skipMissing ? MissingValueRule::Skip : MissingValueRule::Stop;
  a.keepSeries = figures;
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
  source.checksum = table.checksum;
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

// The figures of a run: --plot's files, staged as each is drawn so that only
// one analysis's series are held at a time, and the page's (--format html).
class FigureMaker {
 public:
  FigureMaker(const CommandLineOptions& o, const FigureModule* module, bool pageFigures, StagedFiles& files,
              unsigned threads)
      : o_(o), module_(module), pageFigures_(pageFigures), files_(files), threads_(threads) {}

  // The figure of one analysis into `path` (none: no file) and for the page.
  // A figure that cannot be drawn stops the run, or in a grouped one is
  // noted and the run goes on.
  PageFigure draw(const Analysis& analysis, const std::string* path, bool grouped) {
    PageFigure page;
    if (!analysis.result.failure.empty()) {
      page.absence = "No figure: the group was not analysed.";
      return page;
    }
    if (path) {
      try {
        files_.stage(*path, module_->draw(FigureRequestFor(analysis, o_.plotSize, FigureFormatOf(*path), threads_).view()));
      } catch (const AnalysisFailure& failure) {
        if (!grouped) throw;
        notes_.push_back("no figure " + *path + ": " + failure.text());
      }
    }
    if (!pageFigures_) return page;
    try {
      page.svg = module_->draw(FigureRequestFor(analysis, o_.plotSize, ErrscopeFigureSvg, threads_).view());
    } catch (const AnalysisFailure& failure) {
      page.absence = "No figure: " + failure.text();
    }
    return page;
  }
  // What kept a grouped run's figures from being drawn.
  const std::vector<std::string>& notes() const { return notes_; }

 private:
  const CommandLineOptions& o_;
  const FigureModule* module_;
  bool pageFigures_;
  StagedFiles& files_;
  unsigned threads_;  // the layout's passes over the observations
  std::vector<std::string> notes_;
};

// The analyses' results, in the order written, and their page figures.
struct Analysed {
  std::vector<AnalysisResult> results;
  std::vector<PageFigure> figures;
  void keep(const CommandLineOptions& o, Analysis& analysis, PageFigure figure) {
    if (!o.agreement) analysis.result.agreement.reset();
    results.push_back(std::move(analysis.result));
    figures.push_back(std::move(figure));
  }
};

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
void AnalyseAs(const CommandLineOptions& o, DataTable& table, const Fields& fields, AnalysisOptions options,
               FigureMaker* figures, const std::vector<std::string>& paths, Analysed& analysed) {
  const NamedSeries standard = SeriesOf<T>(table, fields.standard);
  std::vector<NamedSeries> tested;
  for (const FieldLabel& field : fields.tested) tested.push_back(SeriesOf<T>(table, field));
  const DataSource source = SourceOf(table);
  HandedOver handed;
  if (!options.keepSeries) {
    handed = HandOver<T>(table, fields);
    options.handedOver = &handed;
  }
  const auto analyse = [&](std::span<const NamedSeries> some) {
    return NeedingMemory("the analysis", std::to_string(table.observations) + " observations",
                         [&] { return Analyse(standard, some, options, source); });
  };
  if (!figures) {
    for (Analysis& analysis : analyse(tested)) analysed.keep(o, analysis, {});
    return;
  }
  for (std::size_t k = 0; k < tested.size(); ++k) {
    std::vector<Analysis> analyses = analyse(std::span(&tested[k], 1));
    PageFigure figure = figures->draw(analyses.front(), paths.empty() ? nullptr : &paths[k], false);
    analysed.keep(o, analyses.front(), std::move(figure));
  }
}

// One analysis per group, in the order first seen, each group's tested
// fields in their order; each group's figures drawn as it is handed over.
template <typename T>
void AnalyseGroupsAs(const CommandLineOptions& o, const DataTable& table, const Fields& fields,
                     const AnalysisOptions& options, FigureMaker* figures,
                     const std::vector<std::vector<std::string>>& paths, Analysed& analysed) {
  const NamedSeries standard = SeriesOf<T>(table, fields.standard);
  std::vector<NamedSeries> tested;
  for (const FieldLabel& field : fields.tested) tested.push_back(SeriesOf<T>(table, field));
  const DataSource source = SourceOf(table);
  const Grouping grouping{*fields.by, table.groupOf, table.groupNames};
  NeedingMemory("the analysis", std::to_string(table.observations) + " observations", [&] {
    AnalyseGroups(standard, tested, grouping, options, source, [&](GroupAnalyses& group) {
      for (std::size_t k = 0; k < group.analyses.size(); ++k) {
        Analysis& analysis = group.analyses[k];
        const std::string* path = paths.empty() ? nullptr : &paths[group.group][k];
        PageFigure figure = figures ? figures->draw(analysis, path, true) : PageFigure{};
        analysed.keep(o, analysis, std::move(figure));
      }
    });
  });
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
std::string ResultsDocument(OutputFormat format, const Analysed& analysed, bool appended, bool empty) {
  const std::span<const AnalysisResult> results = analysed.results;
  switch (format) {
    case OutputFormat::Screen: return (appended && !empty ? "\f\n" : "") + ScreenDocument(results);
    case OutputFormat::Json: return appended ? JsonLines(results) : JsonDocument(results);
    case OutputFormat::Html: return HtmlDocument(results, analysed.figures);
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
// replaced whole (the figures staged as they were drawn) take their place
// together at the end, so a failure on the way leaves every file as it was.
void WriteOutputs(const CommandLineOptions& o, const Analysed& analysed, StagedFiles& files, std::ostream& out) {
  if (o.append)
    AppendRecord(o.output, [&](const AppendedFile& file) {
      CheckAppendable(o.format, file, o.output);
      return ResultsDocument(o.format, analysed, true, file.size == 0);
    });
  else if (!o.output.empty())
    files.stage(o.output, ResultsDocument(o.format, analysed, false, true));
  else
    WriteToStream(out, ResultsDocument(o.format, analysed, false, true));
  files.commit();
}

// Whether the run draws figures: --plot's, and the page's of a few analyses.
bool PageFigures(const CommandLineOptions& o, std::size_t analyses) {
  return o.format == OutputFormat::Html && analyses <= MostPageFigures;
}

// Says on standard error which groups failed and why; their count.
std::size_t ReportFailures(const Analysed& analysed, const FigureMaker& figures, std::ostream& err) {
  std::size_t failed = 0;
  for (const AnalysisResult& r : analysed.results) {
    if (r.failure.empty()) continue;
    ++failed;
    err << "errscope: group " << TerminalText(InQuotes(r.group->name)) << ", tested " << TerminalText(r.tested.name)
        << ": " << TerminalText(r.failure) << '\n';
  }
  for (const std::string& note : figures.notes()) err << "errscope: " << TerminalText(note) << '\n';
  return failed + figures.notes().size();
}

int Run(const CommandLineOptions& o, std::ostream& out, std::ostream& err, bool showProgress) {
  const InterruptCleanup interrupts;
  ProgressBar bar(err, showProgress && !o.quiet);
  const bool page = o.format == OutputFormat::Html;
  // Loaded first, so that a missing module stops the run before the reading.
  std::optional<FigureModule> module;
  if (!o.plot.empty() || page) module = FigureModule::Load();
  // Every output's folder is known before the data are read (the figures of
  // several fields or groups go beside --plot's name).
  CheckOutputFolders(OutputTargets(o, o.plot.empty() ? std::vector<std::string>{} : std::vector{o.plot}));
  DataTable table = OpenDataTable({o.file, o.fields, o.names, o.decimalComma, o.heading, o.comment, page});
  const Fields fields = ResolveFields(o, table);
  const bool grouped = fields.by.has_value();
  std::vector<std::string> figures = grouped ? std::vector<std::string>{} : FigurePaths(o.plot, fields.tested);
  if (!grouped) CheckOutputTargets(o.file, OutputTargets(o, figures));
  ReadChoices reading;
  reading.fields.push_back(static_cast<std::size_t>(fields.standard.number));
  for (const FieldLabel& tested : fields.tested) reading.fields.push_back(static_cast<std::size_t>(tested.number));
  const Precision precision = o.precision.value_or(Precision::Double);
  reading.precision = [precision](std::size_t) { return precision; };
  // A grouped run's missing values are left out by each group's analysis,
  // which counts its own.
  reading.missing = !o.skipMissing ? MissingValues::Stop : grouped ? MissingValues::Keep : MissingValues::Skip;
  if (grouped) reading.groupField = static_cast<std::size_t>(fields.by->number);
  if (fields.subject) reading.subjectField = static_cast<std::size_t>(fields.subject->number);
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
  // A grouped run's figure files, named by the groups read.
  std::vector<std::vector<std::string>> groupFigures;
  if (grouped) {
    groupFigures = GroupFigurePaths(o.plot, table.groupNames, fields.tested);
    for (const std::vector<std::string>& files : groupFigures) figures.insert(figures.end(), files.begin(), files.end());
    CheckOutputTargets(o.file, OutputTargets(o, figures));
  }
  const std::size_t analyses = fields.tested.size() * (grouped ? table.groupNames.size() : 1);
  const bool pageFigures = PageFigures(o, analyses);
  const ParallelFor parallel = pool.executor();
  AnalysisOptions options = OptionsFor(o, table.precision, bar, parallel, pageFigures);
  options.subjects = table.subjectOf;
  StagedFiles files;
  FigureMaker maker(o, module ? &*module : nullptr, pageFigures, files, parallel.width());
  FigureMaker* figuresDrawn = !o.plot.empty() || pageFigures ? &maker : nullptr;
  Analysed analysed;
  if (grouped && table.precision == Precision::Single)
    AnalyseGroupsAs<float>(o, table, fields, options, figuresDrawn, groupFigures, analysed);
  else if (grouped)
    AnalyseGroupsAs<double>(o, table, fields, options, figuresDrawn, groupFigures, analysed);
  else if (table.precision == Precision::Single)
    AnalyseAs<float>(o, table, fields, options, figuresDrawn, figures, analysed);
  else
    AnalyseAs<double>(o, table, fields, options, figuresDrawn, figures, analysed);
  bar.finish();
  if (page && !pageFigures)
    for (PageFigure& figure : analysed.figures)
      figure.absence = "No figure: a page of more than " + std::to_string(MostPageFigures) +
                       " analyses draws none; --plot draws them as files.";
  for (const std::string& note : table.notes) err << "errscope: warning: " << TerminalText(note) << '\n';
  if (!analysed.results.empty() && analysed.results.front().singleBeyondDialogue)
    err << "errscope: warning: " << SinglePrecisionWarning << '\n';
  if (!analysed.results.empty() && analysed.results.front().beyondSimulatedRows)
    err << "errscope: warning: " << BeyondSimulatedRowsWarning << '\n';
  const std::size_t failed = ReportFailures(analysed, maker, err);
  WriteOutputs(o, analysed, files, out);
  return failed > 0 ? 3 : 0;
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

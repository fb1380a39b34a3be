#include "analysis/analyse.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <cstdio>
#include <map>
#include <new>
#include <optional>
#include <type_traits>

#include "analysis/agreement.h"
#include "analysis/failure.h"
#include "analysis/menus.h"
#include "analysis/regression_measures.h"
#include "analysis/rules.h"
#include "core/contract.h"
#include "core/text_util.h"
#include "core/thread_pool.h"
#include "core/usable_cores.h"
#include "stats/decimal_values.h"

namespace errscope {

namespace {

[[noreturn]] void RefuseInput(const std::string& message, std::string context = {}) {
  throw AnalysisFailure(message, std::move(context), FailureKind::Input);
}

std::string Shown(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

int ReferenceOf(const Menu& menu, double value, const char* what) {
  const MenuEntry* entry = EntryWithValue(menu, value);
  if (!entry) RefuseInput(std::string(what) + " must be one of " + ListLevels(menu), "not " + Shown(value));
  return entry->reference;
}

std::size_t LengthOf(const ValuesSpan& values);

AnalysisChoices ChoicesOf(const AnalysisOptions& o, const NamedSeries& standard) {
  AnalysisChoices c;
  c.normalityReference = ReferenceOf(NormalityLevelMenu, o.normalityLevel, "The normality level");
  c.confidenceReference = ReferenceOf(ToleranceConfidenceMenu, o.confidence, "The tolerance confidence");
  c.proportionReference = ReferenceOf(ToleranceProportionMenu, o.proportion, "The tolerance proportion");
  const double level = o.twoSidedLevel;
  if (std::isnan(level) ||
      JudgeTwoSidedLevel(level, std::signbit(level), std::isinf(level)) == LevelJudgement::Refused)
    RefuseInput("The two-sided level must lie between 0 and 1 (0 or less gives .05)", "not " + Shown(level));
  c.twoSidedLevel = level;
  if (!(o.demingRatio > 0) || !std::isfinite(o.demingRatio))
    RefuseInput("The Deming ratio must be a positive number", "not " + Shown(o.demingRatio));
  CheckRegressionOptions(o.regressions);
  if (!o.subjects.empty() && o.subjects.size() != LengthOf(standard.values))
    RefuseInput("The subjects differ in length from the series",
                std::to_string(o.subjects.size()) + " subjects for " + std::to_string(LengthOf(standard.values)) +
                    " values");
  if (o.threads > MaximumThreads)
    RefuseInput("At most " + std::to_string(MaximumThreads) + " threads", "not " + std::to_string(o.threads));
  return c;
}

std::size_t LengthOf(const ValuesSpan& values) {
  return std::visit([](const auto& span) { return span.size(); }, values);
}

double At(const ValuesSpan& values, std::size_t i) {
  return std::visit([i](const auto& span) { return static_cast<double>(span[i]); }, values);
}

std::string RoleOf(const NamedSeries& series, bool standard) {
  std::string role = standard ? "the standard" : "the tested series";
  if (!series.label.name.empty()) role += " '" + series.label.name + "'";
  return role;
}

// The observations of the inputs that every series holds a value for, by
// index: all of them, unless NaN values are skipped.
struct Observations {
  std::size_t n = 0;                 // values given per series
  std::optional<std::vector<std::size_t>> kept;  // the indices kept, when some were left out
  std::size_t count() const { return kept ? kept->size() : n; }
  std::size_t index(std::size_t k) const { return kept ? (*kept)[k] : k; }
};

// Who holds the values, for a message that counts them: "group "B" has ",
// "trees.csv has ", "the values hold ".
std::string HolderOf(const DataSource& source) {
  if (source.group) return "group " + InQuotes(source.group->name) + " has ";
  return source.name.empty() ? std::string("the values hold ") : source.name + " has ";
}

// Where observation i of the inputs stands: its file line, or its row (from 1).
std::size_t LineOf(const DataSource& source, std::size_t i) { return source.lineOf ? source.lineOf(i) : i + 1; }
std::string PlaceOf(const DataSource& source, std::size_t i) {
  return (source.lineOf && !source.linesAreRows ? "line " : "row ") + std::to_string(LineOf(source, i));
}

void Note(LeftOutObservations& left, std::size_t line) {
  if (left.firstLines.size() < LeftOutObservations::LinesKept) left.firstLines.push_back(line);
  ++left.count;
}

bool AllFinite(const ValuesSpan& values) {
  return std::visit(
      [](const auto& span) {
        bool finite = true;
        for (const auto v : span) finite &= std::isfinite(v);
        return finite;
      },
      values);
}

// Checks every value (a NaN is missing, an infinity refused) and subject (a
// NoSubject is missing) and finds the observations kept.
Observations CheckValues(const NamedSeries& standard, std::span<const NamedSeries> tested,
                         const AnalysisOptions& options, const DataSource& source, LeftOutObservations& leftOut) {
  Observations o;
  o.n = LengthOf(standard.values);
  std::vector<const NamedSeries*> all{&standard};
  for (const NamedSeries& t : tested) all.push_back(&t);
  bool finite = true;
  for (const NamedSeries* s : all) finite = finite && AllFinite(s->values);
  const std::span<const std::uint32_t> subjects = options.subjects;
  if (finite && std::find(subjects.begin(), subjects.end(), NoSubject) == subjects.end()) return o;
  std::vector<std::size_t> kept;
  bool skipped = false;
  for (std::size_t i = 0; i < o.n; ++i) {
    bool missing = false;
    for (const NamedSeries* s : all) {
      const double v = At(s->values, i);
      if (std::isinf(v)) RefuseInput("A value is infinite", RoleOf(*s, s == &standard) + " at " + PlaceOf(source, i));
      if (!std::isnan(v)) continue;
      if (options.missing == MissingValueRule::Stop)
        RefuseInput("A value is missing (NaN)", RoleOf(*s, s == &standard) + " at " + PlaceOf(source, i) +
                                                    "; skipping missing values leaves such observations out");
      missing = true;
    }
    if (!subjects.empty() && subjects[i] == NoSubject) {
      if (options.missing == MissingValueRule::Stop)
        RefuseInput("A subject is missing",
                    "at " + PlaceOf(source, i) + "; skipping missing values leaves such observations out");
      missing = true;
    }
    if (missing) {
      if (!skipped) kept.reserve(o.n), kept.resize(0);
      if (!skipped)
        for (std::size_t k = 0; k < i; ++k) kept.push_back(k);
      skipped = true;
      Note(leftOut, LineOf(source, i));
    } else if (skipped) {
      kept.push_back(i);
    }
  }
  if (skipped) o.kept = std::move(kept);
  return o;
}

// The values of one series in the analysis's type T: in place where they are
// T already and nothing is left out, else copied once (the copy shared, so
// that an analysis can keep it).
template <typename T>
class TypedValues {
 public:
  TypedValues(const NamedSeries& series, const Observations& o, bool standard, const DataSource& source) {
    if (const auto* same = std::get_if<std::span<const T>>(&series.values); same && !o.kept) {
      view_ = *same;
      return;
    }
    auto copy = std::make_shared<SeriesValues<T>>(o.count());
    for (std::size_t k = 0; k < o.count(); ++k) {
      const double v = At(series.values, o.index(k));
      (*copy)[k] = static_cast<T>(v);
      if (std::isinf((*copy)[k]))
        RefuseInput("A value is beyond the single-precision range",
                    RoleOf(series, standard) + " at " + PlaceOf(source, o.index(k)));
    }
    view_ = *copy;
    copy_ = std::move(copy);
  }
  std::span<const T> view() const { return view_; }
  const std::shared_ptr<const SeriesValues<T>>& copy() const { return copy_; }

 private:
  std::shared_ptr<const SeriesValues<T>> copy_;
  std::span<const T> view_;
};

// The doubles that carry a series's decimals written (NamedSeries::written),
// for the observations kept: `nearest`, or the values themselves; copied
// only where some observations are left out.  None for arrays.
class DecimalCarrier {
 public:
  DecimalCarrier(const NamedSeries& series, const Observations& o) {
    if (!series.written) return;
    std::span<const double> all = series.written->nearest;
    if (const auto* doubles = std::get_if<std::span<const double>>(&series.values); all.empty() && doubles)
      all = *doubles;
    ERRSCOPE_EXPECTS(all.size() == o.n && series.written->decimals >= 0);
    decimals_ = series.written->decimals;
    if (!o.kept) {
      view_ = all;
      return;
    }
    copy_.resize(o.count());
    for (std::size_t k = 0; k < o.count(); ++k) copy_[k] = all[o.index(k)];
    view_ = copy_;
  }
  bool present() const { return decimals_ >= 0; }
  int decimals() const { return decimals_; }
  std::span<const double> view() const { return view_; }

 private:
  int decimals_ = -1;
  std::vector<double> copy_;
  std::span<const double> view_;
};

// The scale at which an analysis reads the standard and a tested series as
// their decimals written: the larger of their numbers of decimals, where
// both have decimals and every value fits (FirstUnscaled finds none), else
// the binary values, with the note that says why.
struct DecimalChoice {
  int decimals = -1;  // −1: the binary values
  std::string note;   // why the decimals are not kept (empty: nothing to say)
};

std::string BinaryValuesNote(const std::string& why) {
  return "Decimals not kept: " + why + "; ties, slopes and differences are those of the binary values.";
}

class DecimalChoices {
 public:
  DecimalChoices(const NamedSeries& standard, const Observations& o, const DataSource& source,
                 const ParallelFor& parallel)
      : standardSeries_(standard), standard_(standard, o), observations_(o), source_(source), parallel_(parallel) {}

  const DecimalCarrier& standard() const { return standard_; }

  DecimalChoice of(const NamedSeries& testedSeries, const DecimalCarrier& tested) {
    if (!standard_.present() || !tested.present()) return {};
    const int decimals = std::max(standard_.decimals(), tested.decimals());
    const auto tooMany = [&](const NamedSeries& s, bool isStandard, int d) {
      return BinaryValuesNote(RoleOf(s, isStandard) + " has values of " + std::to_string(d) +
                              " decimals, beyond the " + std::to_string(MostDecimals) +
                              " of exact decimal arithmetic");
    };
    if (standard_.decimals() > MostDecimals) return {-1, tooMany(standardSeries_, true, standard_.decimals())};
    if (tested.decimals() > MostDecimals) return {-1, tooMany(testedSeries, false, tested.decimals())};
    const auto standardCheck = standardChecks_.find(decimals);
    const std::optional<std::size_t> standardUnscaled =
        standardCheck != standardChecks_.end()
            ? standardCheck->second
            : standardChecks_.emplace(decimals, FirstUnscaled(standard_.view(), decimals, parallel_)).first->second;
    if (standardUnscaled) return {-1, beyond(standardSeries_, true, *standardUnscaled, decimals)};
    if (const std::optional<std::size_t> i = FirstUnscaled(tested.view(), decimals, parallel_))
      return {-1, beyond(testedSeries, false, *i, decimals)};
    return {decimals, {}};
  }

 private:
  std::string beyond(const NamedSeries& s, bool isStandard, std::size_t k, int decimals) const {
    char limit[32];
    std::snprintf(limit, sizeof limit, "%.2g", ScaledLimit / PowerOfTen(decimals));
    // The scale is the values' most decimals; at it the whole numbers must
    // stay below 2^50, which this value's magnitude exceeds.
    return BinaryValuesNote("at " + std::to_string(decimals) + (decimals == 1 ? " decimal" : " decimals") +
                            ", the most the values have, exact decimal arithmetic takes magnitudes below " + limit +
                            ", which " + PlaceOf(source_, observations_.index(k)) + " of " + RoleOf(s, isStandard) +
                            " exceeds");
  }

  const NamedSeries& standardSeries_;
  DecimalCarrier standard_;
  const Observations& observations_;
  const DataSource& source_;
  const ParallelFor& parallel_;
  std::map<int, std::optional<std::size_t>> standardChecks_;  // FirstUnscaled of the standard, by scale
};

// Runs step(); a shortage of memory leaves as a Resource failure saying what
// needed it and at what size.
template <typename Step>
void NeedingMemory(std::string_view what, const std::string& size, Step&& step) {
  try {
    step();
  } catch (const std::bad_alloc&) {
    throw AnalysisFailure(what, size, FailureKind::Resource);
  }
}

template <typename T>
struct ZeroStandards {
  LeftOutObservations leftOut;
  std::vector<std::size_t> nonZero;  // the observations (of those kept) whose standard is not 0
};

// None when no standard is 0: the list of the others is made only then, so
// that the common case costs no memory of the series' length.
template <typename T>
std::optional<ZeroStandards<T>> FindZeroStandards(std::span<const T> standard, const Observations& o,
                                                  const DataSource& source) {
  if (std::find(standard.begin(), standard.end(), T{0}) == standard.end()) return std::nullopt;
  ZeroStandards<T> z;
  for (std::size_t k = 0; k < standard.size(); ++k) {
    if (standard[k] == 0)
      Note(z.leftOut, LineOf(source, o.index(k)));
    else
      z.nonZero.push_back(k);
  }
  return z;
}

template <typename T>
SeriesValues<T> Subset(std::span<const T> values, const std::vector<std::size_t>& indices) {
  SeriesValues<T> subset(indices.size());
  for (std::size_t k = 0; k < indices.size(); ++k) subset[k] = values[indices[k]];
  return subset;
}

// The percent series of the observations whose standard is not 0, with the
// t value, critical value and tolerance factor of their number; not defined
// when fewer than MinimumRows remain.
template <typename T>
void ReplacePercentSeries(Analysis& analysis, const AnalysisRequest& request, std::span<const T> standard,
                          std::span<const T> tested, const ZeroStandards<T>& zeros, const AnalysisHooks& hooks,
                          AnalysisSeries<T>& series) {
  AnalysisResult& result = analysis.result;
  result.percentLeftOut = zeros.leftOut;
  if (zeros.nonZero.size() < MinimumRows) {
    result.percent = SeriesResult{};
    result.percent.defined = false;
    result.percent.observations = zeros.nonZero.size();
    series.percent.clear();
    return;
  }
  const SeriesValues<T> s = Subset(standard, zeros.nonZero), t = Subset(tested, zeros.nonZero);
  AnalysisRequest subset = request;
  subset.percentPlaceholders = false;
  AnalysisHooks quiet = hooks;
  quiet.place = [&](std::size_t i) { return hooks.place(zeros.nonZero[i]); };
  AnalysisSeries<T> percentSeries;
  const AnalysisResult percentOnly = RunAnalysis<T>(subset, std::span<const T>(s), std::span<const T>(t),
                                                    percentSeries, quiet);
  result.percent = percentOnly.percent;
  series.percent = std::move(percentSeries.percent);
}

// Below this many observations an analysis runs on one thread unless told
// otherwise: starting threads would cost more than they save (the reading's
// threshold of 256 KiB, measured in the manual, holds about as many rows).
constexpr std::size_t OneThreadBelowObservations = 10000;

unsigned ThreadsFor(const AnalysisOptions& options, std::size_t observations) {
  if (options.threads != 0) return options.threads;
  // A bootstrap's resamples are work enough for every core at any size.
  const bool bootstrap = options.agreement && options.regressions.bootstrapResamples > 0;
  return observations < OneThreadBelowObservations && !bootstrap ? 1 : UsableCores();
}

// The handed-over memory `values` (read in place as `read`) may be written
// over: the same span, and no other series reads it.
template <typename T>
std::span<T> Writable(const WritableValues& given, std::span<const T> read, const ValuesSpan& values,
                      const NamedSeries& standard, std::span<const NamedSeries> tested) {
  const auto* span = std::get_if<std::span<T>>(&given);
  const auto* own = std::get_if<std::span<const T>>(&values);
  if (span == nullptr || own == nullptr || span->data() != read.data() || span->size() != read.size() ||
      own->data() != read.data())
    return {};
  const auto* begin = reinterpret_cast<const std::byte*>(read.data());
  const auto* end = begin + read.size_bytes();
  std::size_t readers = 0;
  const auto count = [&](const NamedSeries& s) {
    std::visit(
        [&](const auto& v) {
          const auto* b = reinterpret_cast<const std::byte*>(v.data());
          const std::less<const std::byte*> before;
          readers += before(b, end) && before(begin, b + v.size_bytes());
        },
        s.values);
  };
  count(standard);
  for (const NamedSeries& t : tested) count(t);
  return readers == 1 ? *span : std::span<T>();
}

// Where the analysis of tested series k writes its arrays: the memory handed
// over that nothing later reads, else its own.  The standard's is written
// over only by the last analysis, which is the last to read it.
template <typename T>
SeriesPlaces<T> PlacesHandedOver(const AnalysisOptions& options, bool inputsFree, const NamedSeries& standard,
                                 std::span<const NamedSeries> tested, std::size_t k, std::span<const T> standardRead,
                                 std::span<const T> testedRead) {
  SeriesPlaces<T> places;
  const HandedOver* given = options.handedOver;
  if (given == nullptr || options.keepSeries) return places;
  const std::size_t n = standardRead.size();
  if (given->spare.size() >= n * sizeof(T) && reinterpret_cast<std::uintptr_t>(given->spare.data()) % alignof(T) == 0)
    places.scores = std::span<T>(reinterpret_cast<T*>(given->spare.data()), n);
  if (!inputsFree) return places;
  if (k < given->tested.size())
    places.absolute = Writable<T>(given->tested[k], testedRead, tested[k].values, standard, tested);
  if (k + 1 == tested.size()) places.percent = Writable<T>(given->standard, standardRead, standard.values, standard, tested);
  return places;
}

// The subjects of the observations kept, when some were left out.
std::vector<std::uint32_t> SubjectsKept(std::span<const std::uint32_t> subjects, const Observations& o) {
  std::vector<std::uint32_t> kept;
  if (!o.kept || subjects.empty()) return kept;
  kept.reserve(o.count());
  for (std::size_t k = 0; k < o.count(); ++k) kept.push_back(subjects[o.index(k)]);
  return kept;
}

template <typename T>
std::vector<Analysis> AnalyseAs(const NamedSeries& standard, std::span<const NamedSeries> tested,
                                const AnalysisOptions& options, const DataSource& source) {
  const AnalysisChoices choices = ChoicesOf(options, standard);
  LeftOutObservations leftOut = source.leftOut;
  const Observations observations = CheckValues(standard, tested, options, source, leftOut);
  if (observations.count() < MinimumRows)
    RefuseInput("An analysis needs at least 3 observations", HolderOf(source) + std::to_string(observations.count()) +
                                                                 (leftOut.count > 0 ? " with every value present" : ""));
  std::optional<ThreadPool> pool;
  if (!options.parallel) pool.emplace(ThreadsFor(options, observations.count()));
  AnalysisHooks hooks;
  hooks.parallel = options.parallel ? *options.parallel : pool->executor();
  hooks.progress = options.progress;
  hooks.place = [&](std::size_t k) { return PlaceOf(source, observations.index(k)); };

  const TypedValues<T> standardValues(standard, observations, true, source);
  std::optional<ZeroStandards<T>> zeros;
  if (options.percentWithoutZeroStandards) zeros = FindZeroStandards<T>(standardValues.view(), observations, source);
  const bool inputsFree = !options.agreement && !options.keepSeries && !zeros;
  // The decimals are needed for the errors of double precision and for the
  // agreement measures.
  const bool decimalsNeeded = std::is_same_v<T, double> || options.agreement;
  DecimalChoices decimalChoices(standard, observations, source, hooks.parallel);
  const std::vector<std::uint32_t> keptSubjects = SubjectsKept(options.subjects, observations);
  LimitsChoices limits{options.difference, options.against, options.replicates, options.subjects};
  if (observations.kept && !options.subjects.empty()) limits.subjects = keptSubjects;
  std::vector<Analysis> analyses;
  for (std::size_t k = 0; k < tested.size(); ++k) {
    const NamedSeries& t = tested[k];
    const TypedValues<T> testedValues(t, observations, false, source);
    const DecimalCarrier testedDecimals(t, observations);
    const DecimalChoice decimals = decimalsNeeded ? decimalChoices.of(t, testedDecimals) : DecimalChoice{};
    AnalysisRequest request{source.name, standard.label, t.label, choices, source.fields, zeros.has_value()};
    if constexpr (std::is_same_v<T, double>) request.decimals = decimals.decimals;
    AnalysisSeries<T> series;
    Analysis analysis;
    const std::string size = std::to_string(observations.count()) + " observations";
    const SeriesPlaces<T> places =
        PlacesHandedOver<T>(options, inputsFree, standard, tested, k, standardValues.view(), testedValues.view());
    NeedingMemory(NoMemoryForAnalysis, size, [&] {
      analysis.result =
          RunAnalysis<T>(request, standardValues.view(), testedValues.view(), series, hooks, places);
      if (zeros)
        ReplacePercentSeries<T>(analysis, request, standardValues.view(), testedValues.view(), *zeros, hooks, series);
    });
    AnalysisResult& result = analysis.result;
    result.leftOut = leftOut;
    result.notes = source.notes;
    if (!decimals.note.empty()) result.notes.push_back(decimals.note);
    std::optional<DecimalPairs> decimalPairs;
    if (decimals.decimals >= 0)
      decimalPairs = DecimalPairs{decimalChoices.standard().view(), testedDecimals.view(), decimals.decimals};
    result.fileChecksum = source.checksum;
    result.group = source.group;
    if (options.agreement)
      NeedingMemory(NoMemoryForAgreement, size, [&] {
        WithContext([&] { MeasureAgreement<T>(result, standardValues.view(), testedValues.view(),
                                              options.demingRatio, hooks.parallel, options.agreementScope,
                                              options.regressions, limits, decimalPairs); },
                    [] { return std::string("while computing the agreement measures"); });
      });
    if (options.keepSeries) analysis.series = std::move(series);
    if (options.keepSeries)
      analysis.values = ValuesRead<T>{standardValues.view(), testedValues.view(), standardValues.copy(),
                                      testedValues.copy()};
    analysis.standardRead = standardValues.view().data();
    analysis.testedRead = testedValues.view().data();
    analyses.push_back(std::move(analysis));
  }
  return analyses;
}

}  // namespace

AnalysisChoices CheckAnalysisRequest(const NamedSeries& standard, std::span<const NamedSeries> tested,
                                     const AnalysisOptions& options) {
  if (tested.empty()) RefuseInput("Nothing to analyse: no tested series");
  const AnalysisChoices choices = ChoicesOf(options, standard);
  const std::size_t n = LengthOf(standard.values);
  for (const NamedSeries& t : tested) {
    if (SameField(standard.label.number, t.label.number))
      RefuseInput(std::string(SameFieldMessage), "field " + std::to_string(t.label.number));
    if (LengthOf(t.values) != n)
      RefuseInput("The series differ in length", RoleOf(standard, true) + " holds " + std::to_string(n) + " values, " +
                                                     RoleOf(t, false) + " " + std::to_string(LengthOf(t.values)));
  }
  return choices;
}

std::vector<Analysis> Analyse(const NamedSeries& standard, std::span<const NamedSeries> tested,
                              const AnalysisOptions& options, const DataSource& source) {
  CheckAnalysisRequest(standard, tested, options);
  try {
    return options.precision == Precision::Single ? AnalyseAs<float>(standard, tested, options, source)
                                                  : AnalyseAs<double>(standard, tested, options, source);
  } catch (const std::bad_alloc&) {
    throw AnalysisFailure(NoMemoryForAnalysis, std::to_string(LengthOf(standard.values)) + " observations",
                          FailureKind::Resource);
  }
}

}  // namespace errscope

#include "analysis/analyse_groups.h"

#include <algorithm>
#include <new>
#include <optional>
#include <type_traits>

#include "analysis/failure.h"
#include "analysis/rules.h"
#include "core/arith.h"
#include "core/contract.h"
#include "core/first_seen_names.h"
#include "core/text_util.h"
#include "core/thread_pool.h"
#include "stats/decimal_values.h"

namespace errscope {

namespace {

// Groups are analysed in runs of consecutive groups, side by side within a
// run, and handed over in order after each run: a run holds at most this
// many observations (or one group) and this many groups, so that the series
// and results held at once stay bounded.
constexpr std::size_t RunObservations = std::size_t{1} << 20;
constexpr std::size_t RunGroups = 8192;
// A group this large also splits its own work on the threads; a smaller one
// runs on the thread that took it, where waking others would cost more.
constexpr std::size_t OwnThreadsFrom = std::size_t{1} << 16;

[[noreturn]] void RefuseInput(const std::string& message, std::string context = {}) {
  throw AnalysisFailure(message, std::move(context), FailureKind::Input);
}

std::size_t LineOf(const DataSource& source, std::size_t i) { return source.lineOf ? source.lineOf(i) : i + 1; }

std::string PlaceWord(const DataSource& source) { return source.lineOf && !source.linesAreRows ? "line" : "row"; }

std::string ByName(const Grouping& grouping) {
  return grouping.by.name.empty() ? std::string("the group") : "the group " + InQuotes(grouping.by.name);
}

// Group g's observations are members[offsets[g]] … members[offsets[g + 1] − 1], ascending.
struct Partition {
  std::vector<std::size_t> offsets, members;
  LeftOutObservations ungrouped;  // observations without a group, left out
  std::span<const std::size_t> of(std::size_t g) const {
    return std::span(members).subspan(offsets[g], offsets[g + 1] - offsets[g]);
  }
};

// A counting sort of the observations by group, which keeps each group's in
// their order.
Partition PartitionByGroup(const Grouping& grouping, std::size_t n, MissingValueRule rule, const DataSource& source) {
  if (grouping.groupOf.size() != n)
    RefuseInput("The groups differ in length from the series", std::to_string(grouping.groupOf.size()) +
                                                                   " groups given for " + std::to_string(n) +
                                                                   " observations");
  const std::size_t groups = grouping.names.size();
  Partition p;
  p.offsets.assign(groups + 1, 0);
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint32_t g = grouping.groupOf[i];
    if (g == NoGroup) {
      if (rule == MissingValueRule::Stop)
        RefuseInput("A group is missing", ByName(grouping) + " at " + PlaceWord(source) + " " +
                                              std::to_string(LineOf(source, i)) +
                                              "; skipping missing values leaves such observations out");
      if (p.ungrouped.firstLines.size() < LeftOutObservations::LinesKept)
        p.ungrouped.firstLines.push_back(LineOf(source, i));
      ++p.ungrouped.count;
      continue;
    }
    if (g >= groups)
      RefuseInput("A group number is out of range",
                  "observation " + std::to_string(i + 1) + " is in group " + std::to_string(g) + " of " +
                      std::to_string(groups));
    ++p.offsets[g + 1];
  }
  for (std::size_t g = 0; g < groups; ++g) p.offsets[g + 1] += p.offsets[g];
  p.members.resize(p.offsets[groups]);
  std::vector<std::size_t> next(p.offsets.begin(), p.offsets.end() - 1);
  for (std::size_t i = 0; i < n; ++i)
    if (const std::uint32_t g = grouping.groupOf[i]; g != NoGroup) p.members[next[g]++] = i;
  return p;
}

}  // namespace

std::string UngroupedNote(const LeftOutObservations& left, const DataSource& source) {
  std::string text = std::to_string(left.count) + (left.count == 1 ? " observation" : " observations") +
                     " without a group left out: " + PlaceWord(source) + (left.count == 1 ? " " : "s ");
  for (std::size_t k = 0; k < left.firstLines.size(); ++k)
    text += (k ? ", " : "") + std::to_string(left.firstLines[k]);
  if (left.firstLines.size() < left.count) text += ", …";
  return text;
}

namespace {

using HeldValues = std::variant<std::vector<float>, std::vector<double>>;

// The values of the observations `rows`, in the type they are held in.
HeldValues Gather(const ValuesSpan& values, std::span<const std::size_t> rows) {
  return std::visit(
      [&](const auto& span) -> HeldValues {
        using T = std::remove_const_t<typename std::decay_t<decltype(span)>::element_type>;
        std::vector<T> out(rows.size());
        for (std::size_t k = 0; k < rows.size(); ++k) out[k] = span[rows[k]];
        return out;
      },
      values);
}

ValuesSpan ViewOf(const HeldValues& held) {
  return std::visit([](const auto& v) -> ValuesSpan { return std::span(v.data(), v.size()); }, held);
}

// The two-sided level as an analysis stores it (0 or less: .05).
double StoredTwoSidedLevel(Precision precision, double level) {
  if (precision == Precision::Single) return StoreAs<float>(2 * Ext{TailProbabilityOf<float>(level)});
  return StoreAs<double>(2 * Ext{TailProbabilityOf<double>(level)});
}

// The record of a group's analysis that failed: what identifies it, and why.
AnalysisResult FailureRecord(const AnalysisOptions& options, const AnalysisChoices& choices, const FieldLabel& standard,
                             const FieldLabel& tested, const DataSource& source, const AnalysisFailure& failure) {
  AnalysisResult r;
  r.precision = options.precision;
  r.file = source.name;
  r.fileChecksum = source.checksum;
  r.group = source.group;
  r.standard = standard;
  r.tested = tested;
  r.normalityReference = choices.normalityReference;
  r.confidenceReference = choices.confidenceReference;
  r.proportionReference = choices.proportionReference;
  r.twoSidedLevel = StoredTwoSidedLevel(options.precision, choices.twoSidedLevel);
  r.notes = source.notes;
  r.failure = failure.text();
  r.absolute.defined = r.percent.defined = false;
  return r;
}

struct GroupRequest {
  const NamedSeries& standard;
  std::span<const NamedSeries> tested;
  const Grouping& grouping;
  const AnalysisOptions& options;
  const AnalysisChoices& choices;
  const DataSource& source;
  const std::vector<std::string>& notes;
  const Partition& partition;
  const ParallelFor& parallel;
};

// Group g's analyses, on the calling thread (a large group on the threads too).
void AnalyseGroup(const GroupRequest& request, std::size_t g, GroupAnalyses& out) {
  const std::span<const std::size_t> rows = request.partition.of(g);
  out.group = g;
  out.values.push_back(Gather(request.standard.values, rows));
  for (const NamedSeries& t : request.tested) out.values.push_back(Gather(t.values, rows));
  // The decimals written of the group's values, at the group's own scale.
  std::vector<std::vector<double>> nearest;
  nearest.reserve(request.tested.size() + 1);
  const auto writtenOf = [&](const NamedSeries& whole, const HeldValues& held) -> std::optional<WrittenDecimals> {
    if (!whole.written) return std::nullopt;
    std::span<const double> doubles;
    if (!whole.written->nearest.empty()) {
      nearest.push_back(std::get<std::vector<double>>(Gather(whole.written->nearest, rows)));
      doubles = nearest.back();
    } else {
      doubles = std::get<std::vector<double>>(held);
    }
    return WrittenDecimals{whole.written->nearest.empty() ? std::span<const double>{} : doubles,
                           whole.written->decimals > MostDecimals ? whole.written->decimals
                                                                  : LeastDecimals(doubles, whole.written->decimals)};
  };
  const NamedSeries standard{request.standard.label, ViewOf(out.values[0]),
                             writtenOf(request.standard, out.values[0])};
  std::vector<NamedSeries> tested;
  for (std::size_t k = 0; k < request.tested.size(); ++k)
    tested.push_back({request.tested[k].label, ViewOf(out.values[k + 1]),
                      writtenOf(request.tested[k], out.values[k + 1])});

  const DataSource& whole = request.source;
  DataSource source;
  source.name = whole.name;
  source.fields = whole.fields;
  source.lineOf = [&whole, rows](std::size_t i) { return LineOf(whole, rows[i]); };
  source.linesAreRows = !whole.lineOf || whole.linesAreRows;
  source.notes = request.notes;
  source.checksum = whole.checksum;
  source.group = GroupLabel{request.grouping.by, request.grouping.names[g]};

  // The subjects of the group's observations, in the order of its values.
  std::vector<std::uint32_t> subjects;
  for (const std::size_t row : request.options.subjects.empty() ? std::span<const std::size_t>{} : rows)
    subjects.push_back(request.options.subjects[row]);

  const ParallelFor alone;
  AnalysisOptions options = request.options;
  options.subjects = subjects;
  options.handedOver = nullptr;  // the group's values are its own copies
  options.progress = nullptr;  // only ever called on the calling thread: the groups report instead
  options.parallel = rows.size() >= OwnThreadsFrom ? &request.parallel : &alone;
  try {
    out.analyses = Analyse(standard, tested, options, source);
  } catch (const AnalysisFailure& failure) {
    if (failure.kind() == FailureKind::Resource) throw;
    out.failed = true;
    out.values.clear();
    out.analyses.clear();
    for (const NamedSeries& t : tested) {
      Analysis record;
      record.result = FailureRecord(options, request.choices, standard.label, t.label, source, failure);
      out.analyses.push_back(std::move(record));
    }
  }
}

}  // namespace

NumberedGroups NumberGroups(std::size_t count,
                            const std::function<std::optional<std::string_view>(std::size_t)>& textOf) {
  FirstSeenNames names;
  NumberedGroups numbered;
  numbered.groupOf.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::optional<std::string_view> text = textOf(i);
    numbered.groupOf[i] = text ? names.add(*text) : NoGroup;
  }
  numbered.names = std::move(names).take();
  return numbered;
}

void AnalyseGroups(const NamedSeries& standard, std::span<const NamedSeries> tested, const Grouping& grouping,
                   const AnalysisOptions& options, const DataSource& source,
                   const std::function<void(GroupAnalyses&)>& take) {
  const AnalysisChoices choices = CheckAnalysisRequest(standard, tested, options);
  ERRSCOPE_EXPECTS(source.leftOut.count == 0);
  const std::size_t n = std::visit([](const auto& span) { return span.size(); }, standard.values);
  try {
    const Partition partition = PartitionByGroup(grouping, n, options.missing, source);
    std::vector<std::string> notes = source.notes;
    if (partition.ungrouped.count > 0) notes.push_back(UngroupedNote(partition.ungrouped, source));
    std::optional<ThreadPool> pool;
    if (!options.parallel) pool.emplace(options.threads);
    const ParallelFor parallel = options.parallel ? *options.parallel : pool->executor();
    const GroupRequest request{standard, tested, grouping, options, choices, source, notes, partition, parallel};

    const std::size_t groups = grouping.names.size();
    if (options.progress) options.progress(LongStep::Groups, 0, groups);
    for (std::size_t first = 0; first < groups;) {
      std::size_t last = first + 1, held = partition.of(first).size();
      while (last < groups && last - first < RunGroups && held + partition.of(last).size() <= RunObservations)
        held += partition.of(last++).size();
      std::vector<GroupAnalyses> run(last - first);
      parallel.run(run.size(), [&](std::size_t k) { AnalyseGroup(request, first + k, run[k]); });
      for (GroupAnalyses& group : run) {
        group.observations = partition.of(group.group);
        take(group);
        group = GroupAnalyses{};
      }
      first = last;
      if (options.progress) options.progress(LongStep::Groups, first, groups);
    }
  } catch (const std::bad_alloc&) {
    throw AnalysisFailure(NoMemoryForAnalysis, std::to_string(n) + " observations in " +
                                                   std::to_string(grouping.names.size()) + " groups",
                          FailureKind::Resource);
  }
}

}  // namespace errscope

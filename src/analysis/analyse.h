#pragma once
// The library's entry point: the whole analysis of a standard against one or
// more tested series held in memory, for every face that has its values at
// once (the command line, the Python and R bindings).  It checks its inputs
// and options and throws an AnalysisFailure carrying the message a face shows;
// no input, option or resource limit aborts or hangs it.  The dialogue runs
// the same steps (steps.h) in its own order, asking its questions between
// them.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "analysis/agreement.h"
#include "analysis/result.h"
#include "analysis/run_analysis.h"

namespace errscope {

// A series of values as its holder keeps it: read in place where its type is
// the analysis's own, converted once otherwise (doubles rounded to single for
// a single-precision analysis, floats widened exactly for a double one).
using ValuesSpan = std::variant<std::span<const double>, std::span<const float>>;

// The decimals written, for a series read from text: every value is the
// double nearest a decimal of at most `decimals` places, as `nearest` holds
// them (empty: the values themselves, which are then doubles).  Ties,
// slopes and differences are then decided on the decimals (agreement.h), at
// the larger of the two series' numbers of decimals, and in double
// precision the errors are the exact decimal ones (ComputeDecimalErrors);
// where a value does not fit that arithmetic (beyond 2^50 as a whole number
// at the scale, or more than 22 decimals), the analysis reads the binary
// values and its notes say so.
struct WrittenDecimals {
  std::span<const double> nearest;
  int decimals = 0;
};

struct NamedSeries {
  FieldLabel label;  // its field number (0: none) and name
  ValuesSpan values;
  // None for arrays, whose values are their binary ones.
  std::optional<WrittenDecimals> written = std::nullopt;
};

// Where the values came from, for the outputs and the messages.
struct DataSource {
  std::string name;        // the data file as given; empty for arrays
  std::size_t fields = 0;  // values per row of the file (0: not a file)
  // The file line of observation i (from 0); none: its row, i + 1.
  std::function<std::size_t(std::size_t i)> lineOf;
  // lineOf numbers rows of arrays from 1, not the lines of a file: the
  // messages say "row" (a group of arrays, a part of a larger frame).
  bool linesAreRows = false;
  LeftOutObservations leftOut;     // observations the reading left out (a file's missing values)
  std::vector<std::string> notes;  // what the reading noted, for every output
  std::string checksum;            // the SHA-256 of the file's bytes, when it was computed
  std::optional<GroupLabel> group; // the group these values are, for the result and the messages
};

// What a NaN among the values means: a missing value that stops the
// analysis, naming its row, or one whose observation is left out.
enum class MissingValueRule { Stop, Skip };

// Memory a caller hands over to the analysis, which writes its working arrays
// there instead of on fresh pages (the first touch of new memory is the
// costliest part of a large analysis on a virtual machine).  The command line
// hands over the columns it read and its reading window; the bindings hand
// over nothing, and their callers' arrays are read in place, never written.
using WritableValues = std::variant<std::monostate, std::span<double>, std::span<float>>;
struct HandedOver {
  // The memory of the series' own values, writable: the same spans as the
  // standard's and each tested series's `values` (others are ignored).  Where
  // nothing later reads the values (no agreement measures, no series kept,
  // no standard of 0, none left out, the memory no other series reads), a
  // tested series's absolute errors are written over its values, and the
  // last tested series's percent errors over the standard's.  After the call
  // their contents are unspecified.
  WritableValues standard;
  std::vector<WritableValues> tested;
  // Memory of any size for the normal scores and the sort's working space:
  // used where it holds the series' length of the analysis's type, aligned
  // for it, and no series is kept.
  std::span<std::byte> spare;
};

struct AnalysisOptions {
  Precision precision = Precision::Double;
  double normalityLevel = 0.05;                // one of the normality menu's levels
  double twoSidedLevel = DefaultTwoSidedLevel;  // judged as JudgeTwoSidedLevel does; 0 or less: .05
  double confidence = 0.95;                    // one of the tolerance menus' confidences
  double proportion = 0.95;                    // one of their proportions
  bool agreement = false;
  // With agreement: every measure, or only the lines a figure draws.
  AgreementScope agreementScope = AgreementScope::All;
  double demingRatio = 1;                      // positive and finite
  RegressionOptions regressions;               // decision levels, bootstrap, Deming's weighting
  // The limits of agreement: their differences (absolute, percent, ratio),
  // the level the differences are set against (the standard or the mean of
  // both), and repeated measurements: the subject of each observation given
  // (a number per value of the series, in any numbering: only which
  // observations share a subject counts; NoSubject: its subject is missing,
  // which `missing` stops at or leaves the observation out for), with the
  // model of the replicates.
  DifferenceScale difference = DifferenceScale::Absolute;
  DifferenceReference against = DifferenceReference::Standard;
  std::span<const std::uint32_t> subjects;     // empty: no repeated-measures limits
  ReplicateModel replicates = ReplicateModel::Varying;
  MissingValueRule missing = MissingValueRule::Stop;
  // A standard of 0 leaves its observation out of the percent errors (and
  // the percent series not defined when fewer than 3 remain) rather than
  // stopping the analysis with "Division by zero".
  bool percentWithoutZeroStandards = true;
  bool keepSeries = true;  // keep the sorted error series, their scores and the values read
  unsigned threads = 0;    // 0: the cores the process may use (one below 10,000 observations); at most MaximumThreads
  // Called as a long step advances, only ever on the calling thread.
  std::function<void(LongStep step, std::size_t done, std::size_t total)> progress;
  // Where the work runs, when the caller has threads of its own (which must
  // outlive the call); none: Analyse starts `threads`.
  const ParallelFor* parallel = nullptr;
  // Memory the caller hands over (above); none: every working array is new.
  const HandedOver* handedOver = nullptr;
};

inline constexpr unsigned MaximumThreads = 1024;

// The subject of an observation whose subject is missing (AnalysisOptions::subjects).
inline constexpr std::uint32_t NoSubject = UINT32_MAX;

// The standard and tested values an analysis read, in its value type T: the
// caller's own arrays where they were read in place, else the copies the
// analysis made (converted, or with observations left out), which it holds.
template <typename T>
struct ValuesRead {
  std::span<const T> standard, tested;
  std::shared_ptr<const SeriesValues<T>> standardCopy, testedCopy;  // none where read in place
};

// One tested series against the standard.
struct Analysis {
  AnalysisResult result;
  // The sorted error series and their normal scores, in the analysis's value
  // type, when kept (empty when the percent series is not defined).
  std::variant<std::monostate, AnalysisSeries<float>, AnalysisSeries<double>> series;
  // The values read, kept with the series: what a figure draws.
  std::variant<std::monostate, ValuesRead<float>, ValuesRead<double>> values;
  // Where the analysis read the standard and the tested values: the caller's
  // own arrays when they were read in place, a copy otherwise (held in
  // `values` when the series are kept).
  const void* standardRead = nullptr;
  const void* testedRead = nullptr;
};

// The analyses of `tested`, each against `standard`, in order; all the
// series must have one length.  The same bits for every number of threads.
std::vector<Analysis> Analyse(const NamedSeries& standard, std::span<const NamedSeries> tested,
                              const AnalysisOptions& options, const DataSource& source = {});

// What Analyse refuses before it reads a value: no tested series, an option
// it does not take, a tested series that is the standard's field, series of
// different lengths.  An input AnalysisFailure, as Analyse throws it; else
// the choices the options make.
AnalysisChoices CheckAnalysisRequest(const NamedSeries& standard, std::span<const NamedSeries> tested,
                          const AnalysisOptions& options);

}  // namespace errscope

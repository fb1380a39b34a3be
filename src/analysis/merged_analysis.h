#pragma once
// One analysis of a series held in parts on several machines (the
// partitions of a distributed frame), in double precision, from numbers each
// part computes alone and the face merges in the parts' order; the analysis's
// rules (the critical value, the verdicts, the t value, the tolerance factor,
// the measures' formulas) are the library's own steps, applied to the merged
// numbers.  The same result as Analyse on all the values at once within a
// few units in the last place: every sum is compensated in the scaled units
// of centred_moments.h, so that the parts' order of summation moves it by a
// rounding of the sum alone.
//
// The passes, over parts of one error series (the errors standard − tested,
// or their percentages): ErrorsOfPart on the parts in row order; then over
// the series sorted as a whole (part k holding the ranks from firstRank):
//   1. PartLargestMagnitude → MergedScale,
//   2. PartScaledSum → MergeSums (the mean),
//   3. PartCentredSums (the squares, the normality cross products with the
//      exact normal scores of the global ranks, the trimmed mean's sum),
//      merged by MergeCentred, → MergedCorrelation, MethodOfMerged,
//   4. for a series measured distribution-free: PartJackknifeSums (and
//      PartLeaveOneOutSquares for the at most two values whose leave-one-out
//      squares cancel), → MergedJackknifeStdDev;
// and AssembleMergedAnalysis makes the result.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "analysis/analyse.h"
#include "stats/compensated_sum.h"

namespace errscope {

// The errors of the observations of one part of the inputs, in row order.
struct PartErrors {
  std::size_t observations = 0;     // the part's rows
  std::size_t kept = 0;             // those with every value present
  LeftOutObservations leftOut;      // rows left out for a missing value (rows counted from 1)
  // Per tested series: the errors standard − tested of the observations kept,
  // their percentages where the standard is not 0, and the rows whose
  // standard is 0 (left out of the percent series).
  std::vector<std::vector<double>> absolute, percent;
  std::vector<LeftOutObservations> zeroStandards;
  // The first value refused (a NaN under MissingValueRule::Stop, an infinity)
  // and, per tested series, the first observation whose errors fail, as the
  // library's message, with its row from 0: the face raises the first of the
  // whole frame.
  std::optional<std::pair<std::uint64_t, std::string>> valueFailure;
  std::vector<std::optional<std::pair<std::uint64_t, std::string>>> errorFailures;
};

// The part's rows are firstRow, firstRow + 1, … of the whole.  Options as
// Analyse takes them (double precision; refusals of CheckAnalysisRequest
// thrown).
PartErrors ErrorsOfPart(const NamedSeries& standard, std::span<const NamedSeries> tested,
                        const AnalysisOptions& options, std::uint64_t firstRow);

double PartLargestMagnitude(std::span<const double> part);
// The scale of the whole (ScaleOf), from its parts' largest magnitudes.
double MergedScale(std::span<const double> largest);

DoubleDouble PartScaledSum(std::span<const double> part, double scale);
DoubleDouble MergeSums(std::span<const DoubleDouble> parts);

// The whole series as the centred passes need it.
struct MergedMoments {
  std::size_t count = 0;
  double scale = 1;
  DoubleDouble sum;  // Σ e·scale
  // The trimmed mean's scale: the largest magnitude of the values it keeps.
  double trimmedScale = 1;
};

struct CentredSums {
  DoubleDouble squares, crossProducts, scoreSquares, trimmedSum;
};

// Part of the sorted series holding the ranks firstRank … (from 0).
CentredSums PartCentredSums(std::span<const double> sortedPart, std::size_t firstRank, const MergedMoments& m);
CentredSums MergeCentred(std::span<const CentredSums> parts);

// The ranks (from 0) whose values give the trimmed mean's scale: the first
// and the last it keeps.
std::pair<std::size_t, std::size_t> TrimmedEnds(std::size_t count);
double TrimmedScale(double first, double last);

struct MergedCorrelationResult {
  double r = 1;
  bool noSpread = false;
};
MergedCorrelationResult MergedCorrelation(const CentredSums& sums);

// Whether a series of `count` errors with this coefficient is measured
// distribution-free (the library's verdict for the options' normality level).
bool MeasuredDistributionFree(std::size_t count, const MergedCorrelationResult& correlation,
                              const AnalysisOptions& options);

// The jackknife's corrections of a part, and the ranks of the values whose
// leave-one-out squares are summed afresh (PartLeaveOneOutSquares).
struct JackknifeSums {
  DoubleDouble corrections;
  std::vector<std::size_t> refitted;
  std::vector<double> refittedValues;
};
JackknifeSums PartJackknifeSums(std::span<const double> sortedPart, std::size_t firstRank, const MergedMoments& m,
                                double squares);
// Σ over the part of the squared deviations of the values but rank j from
// their own mean.
DoubleDouble PartLeaveOneOutSquares(std::span<const double> sortedPart, std::size_t firstRank,
                                    const MergedMoments& m, std::size_t j, double valueJ);
// The jackknife standard deviation from the parts' corrections merged, and
// for each refitted value its leave-one-out squares merged.
double MergedJackknifeStdDev(const MergedMoments& m, double squares, DoubleDouble corrections,
                             std::span<const double> refittedValues, std::span<const double> refittedSquares);

// What the assembly takes of one series.
struct MergedSeries {
  MergedMoments moments;
  CentredSums sums;
  bool distributionFree = false;
  double jackknifeStdDev = 0;  // when distributionFree
};

// The analysis of one tested series, as Analyse gives it for the whole: its
// absolute and percent series merged (the percent series of the
// observations whose standard is not 0; not defined below MinimumRows).
AnalysisResult AssembleMergedAnalysis(const NamedSeries& standard, const NamedSeries& tested,
                                      const AnalysisOptions& options, const std::string& file,
                                      const MergedSeries& absolute, const std::optional<MergedSeries>& percent,
                                      std::size_t percentCount, const LeftOutObservations& leftOut,
                                      const LeftOutObservations& zeroStandards);

// The agreement measures of a seeded random sample of `sampled` of the
// whole's `rows` rows (Kendall's tau and Passing-Bablok need every pair of
// observations, which no part holds), carried into the whole's result, whose
// notes say so.
void CarrySampledAgreement(AnalysisResult& whole, const AnalysisResult& sample, std::size_t sampled,
                           std::size_t rows, std::uint64_t seed);

}  // namespace errscope

#pragma once
// The steps of one analysis, in the order both faces run them: the errors of
// each observation, the sort of each error series, its normality coefficient,
// the critical value and the verdicts, the two-sided level and the t value,
// the accuracy measures of each series, the tolerance factor, and the
// measures derived from them.  Each step works over the value type T (float,
// the dialogue's arithmetic to the bit, or double) and records what it finds
// in the AnalysisResult.  Progress is reported through callbacks, so the
// dialogue draws its progress lines and the command line its bar.  The long
// steps take an optional ParallelFor (core/parallel_for.h): their kernels
// then run on several threads with the bits of one.
#include <cstddef>
#include <functional>
#include <span>
#include <string>

#include "analysis/result.h"
#include "core/arrays.h"
#include "core/parallel_for.h"

namespace errscope {

// A new result for an analysis of `observations` rows in T's arithmetic,
// labelled with its precision.
template <typename T>
AnalysisResult BeginAnalysis(std::string file, FieldLabel standard, FieldLabel tested, std::size_t observations);

template <typename T>
struct ObservationErrors {
  T absolute = 0;  // standard − tested
  T percent = 0;   // (absolute / standard) × 100
};

// The errors of one observation.  A standard of 0 is "Division by zero" (or
// "Overflow" when the tested value is 0 too); an error beyond T's range is
// "Overflow".  Without `percent` the percent error is left 0.
template <typename T>
ObservationErrors<T> ComputeObservationErrors(T standard, T tested, bool percent = true);

// The same in double precision for values that are the doubles nearest the
// decimals written, each held as a whole number at the scale 10^decimals
// (stats/decimal_values.h): standard − tested the exact decimal difference
// rounded once, the percent error 100·(S − T)/S of the whole numbers rounded
// once.  A standard of 0 fails as above.
ObservationErrors<double> ComputeDecimalErrors(double standard, double tested, int decimals, bool percent = true);

// Sorts an error series ascending in place; afterPass(k) after each of the
// sort's passes, of which there are SortPasses<T>(n).  In single precision
// Shell sort, as the dialogue sorts; in double precision a radix sort in the
// IEEE total order, whose result does not depend on the algorithm.
// `scratch`, when not empty, is working space of the series' length.  The
// radix sort runs on `parallel`; Shell sort stays on the calling thread.
template <typename T>
void SortErrors(std::span<T> series, const std::function<void(std::size_t pass)>& afterPass = {},
                std::span<T> scratch = {}, const ParallelFor& parallel = {});
template <typename T>
std::size_t SortPasses(std::size_t n);

// The normal scores of n sorted values into `scores` (n of them), once for
// both series: in single precision the dialogue's (Abramowitz & Stegun
// 26.2.23 at Filliben's plotting positions), in double precision the exact
// normal quantiles of the same positions, the lower half mirrored (on
// `parallel`).
template <typename T>
void FillNormalScores(std::span<T> scores, const ParallelFor& parallel = {});

// The normality coefficient of a sorted series into `series` (r and
// noSpread) with `scores`, FillNormalScores's for its length.  In single
// precision progress(i, syy) is called after each element of the sums; in
// double precision the cross products are centred, the sums on `parallel`.
template <typename T>
void CorrelateErrors(SeriesResult& series, std::span<const T> sorted, std::span<const T> scores,
                     const std::function<void(int i, T syy)>& progress = {}, const ParallelFor& parallel = {});

// The critical value of the normality test for the result's observations at
// the level with that reference number (2..15).  In single precision from the
// published table's nearest tabled sample size (beyond the last, the row for
// 100); in double precision from the simulated rows for the actual n
// (tables/simulated_normality_table.h; beyond their last row its value, and
// the result says so).  The result records the source.  `table` receives the
// published table's working table, its distances computed for that sample
// size.  Returns the number of its nearest row.
template <typename T>
float SetCriticalValue(AnalysisResult& result, int normalityReference, SingleMatrix& table);

// The normality verdict and the method of each series.
void ClassifyErrors(AnalysisResult& result);

// The degrees of freedom (n − 1), the one-tail probability of an accepted
// two-sided level (see rules.h), the t value and, in single precision, its
// low-accuracy warning (the exact quantile of double precision has none).
// The t value: in single precision the Cornish–Fisher expansion about the
// approximate normal quantile, as the dialogue computes it; in double
// precision the exact Student t quantile.
template <typename T>
void SetTwoSidedLevel(AnalysisResult& result, double twoSidedLevel);

// The bias (as shown, tested − standard), standard deviation and half-widths
// of a sorted series of errors standard − tested with the result's t value: by normal theory, by the trimmed mean and the jackknife
// (progress(j) after each of its passes, or of its blocks of passes), or by
// the series' method.  In single precision the dialogue's formulas; in double
// precision centred, compensated sums and the jackknife from centred sums,
// whose error grows neither with n nor with an offset.  The jackknife's
// passes (single) and the sums (double) run on `parallel`.
template <typename T>
void MeasureByNormalTheory(SeriesResult& series, std::span<const T> sorted, const AnalysisResult& result,
                           const ParallelFor& parallel = {});
template <typename T>
void MeasureDistributionFree(SeriesResult& series, std::span<const T> sorted, const AnalysisResult& result,
                             const std::function<void(int pass)>& progress = {}, const ParallelFor& parallel = {});
template <typename T>
void MeasureErrors(SeriesResult& series, std::span<const T> sorted, const AnalysisResult& result,
                   const std::function<void(int pass)>& progress = {}, const ParallelFor& parallel = {});

// The tolerance table loaded for n observations into `table`, calling
// onRowLoaded(i, rows) after each row i of its `rows`.
void LoadToleranceTable(SingleMatrix& table, float n, const std::function<void(int row, int rows)>& onRowLoaded = {});

// The tolerance factor for the chosen confidence (1..4) and proportion (1..5):
// in single precision from a loaded table (the row nearest to n, or the limit
// row beyond 1000), in double precision the exact factor for the actual n
// (stats/exact_tolerance_factor.h).  The result records the source.  Returns
// the number of the table's nearest row.
template <typename T>
float SetToleranceFactor(AnalysisResult& result, int confidenceReference, int proportionReference,
                         const SingleMatrix& table);

// Per series: the tolerance half-width, the mean square error and the bias
// verdict, and the observations, t value, critical value and tolerance factor
// the series was analysed with.
template <typename T>
void FinishErrors(AnalysisResult& result);

}  // namespace errscope

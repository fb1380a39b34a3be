#include "analysis/steps.h"

#include <algorithm>
#include <type_traits>
#include <utility>

#include "analysis/menus.h"
#include "analysis/rules.h"
#include "core/arith.h"
#include "core/contract.h"
#include "stats/accuracy_measures.h"
#include "stats/accurate_measures.h"
#include "stats/decimal_values.h"
#include "stats/distribution_free.h"
#include "stats/error_series.h"
#include "stats/exact_normal_scores.h"
#include "stats/exact_quantiles.h"
#include "stats/exact_tolerance_factor.h"
#include "stats/normal_measures.h"
#include "stats/normality_correlation.h"
#include "stats/shell_sort.h"
#include "stats/t_quantile.h"
#include "stats/total_order_sort.h"
#include "tables/normality_table.h"
#include "tables/simulated_normality_table.h"
#include "tables/tolerance_table.h"

namespace errscope {

namespace {

static_assert(LargestSimulatedSampleSize == 100000, "BeyondSimulatedRowsWarning names the last simulated row");

// The sample size the tables are searched for: the observations in single precision.
float TableSampleSize(const AnalysisResult& result) { return Store(static_cast<Ext>(result.observations)); }

// The kernels measure the errors standard − tested; the result holds the
// bias as shown (negation is exact).
template <typename T>
void StoreMeasures(SeriesResult& series, const AccuracyMeasures<T>& m) {
  series.bias = -m.bias;
  series.stdDev = m.stdDev;
  series.confidenceHalfWidth = m.confidenceHalfWidth;
  series.predictionHalfWidth = m.predictionHalfWidth;
}

}  // namespace

template <typename T>
AnalysisResult BeginAnalysis(std::string file, FieldLabel standard, FieldLabel tested, std::size_t observations) {
  AnalysisResult result;
  result.precision = PrecisionOf<T>();
  result.file = std::move(file);
  result.standard = std::move(standard);
  result.tested = std::move(tested);
  result.observations = observations;
  return result;
}

template <typename T>
ObservationErrors<T> ComputeObservationErrors(T standard, T tested, bool percent) {
  ObservationErrors<T> errors;
  errors.absolute = AbsoluteError<T>(standard, tested);
  if (percent) errors.percent = PercentError<T>(errors.absolute, standard);
  return errors;
}

ObservationErrors<double> ComputeDecimalErrors(double standard, double tested, int decimals, bool percent) {
  const double unit = PowerOfTen(decimals);
  const double s = ScaledWhole(standard, unit), t = ScaledWhole(tested, unit);
  ObservationErrors<double> errors;
  errors.absolute = NearestOfScaled<double>(s - t, decimals);
  if (percent) errors.percent = s != 0 ? PercentOfScaled(s, t) : PercentError<double>(errors.absolute, 0.0);
  return errors;
}

// In single precision the scratch span and the threads go unused, and the sort itself receives
// afterPass. In double precision scratch is working space, so whatever it held must not be needed
// afterwards, and the whole sort is reported as one pass, if a callback was given.
template <typename T>
void SortErrors(std::span<T> series, const std::function<void(std::size_t pass)>& afterPass, std::span<T> scratch,
                const ParallelFor& parallel) {
  if constexpr (std::is_same_v<T, float>) {
    ShellSort<float>(series, afterPass);
  } else {
    SortByTotalOrder<double>(series, scratch, parallel);
    if (afterPass) afterPass(1);
  }
}

// Has to agree with the number of passes SortErrors reports, because RunAnalysis builds its
// progress total from it: in double precision two series of one pass each make a total of 2.
template <typename T>
std::size_t SortPasses(std::size_t n) {
  if constexpr (std::is_same_v<T, float>)
    return ShellSortPasses(n);
  else
    return 1;
}

// The single-precision path works in place in two stages: the span first holds plotting positions,
// which the second call replaces by their normal scores, so the order cannot change. The scores
// depend on the length of the span and not on the errors, so one filling serves both series.
template <typename T>
void FillNormalScores(std::span<T> scores, const ParallelFor& parallel) {
  if constexpr (std::is_same_v<T, float>) {
    FillPlottingPositions<float>(scores);
    PositionsToNormalScores<float>(scores);
  } else {
    FillExactNormalScores(scores, parallel);
  }
}

// Errors and scores are paired by position, so the series must already be sorted. Only the
// single-precision kernel takes the progress callback; in double precision it is never called, and
// a caller that needs a final count has to report it itself.
template <typename T>
void CorrelateErrors(SeriesResult& series, std::span<const T> sorted, std::span<const T> scores,
                     const std::function<void(int i, T syy)>& progress, const ParallelFor& parallel) {
  NormalityCorrelation<T> correlation;
  if constexpr (std::is_same_v<T, float>)
    correlation = CorrelateWithScores<float>(sorted, scores, progress);
  else
    correlation = CorrelateWithExactScores(sorted, scores, parallel);
  series.r = correlation.r;
  series.noSpread = correlation.noSpread;
}

template <typename T>
float SetCriticalValue(AnalysisResult& result, int normalityReference, SingleMatrix& table) {
  const float n = TableSampleSize(result);
  FillNormalityTable(table, n);
  const float nearestRow = NearestNormalityRow(table);
  result.normalityReference = normalityReference;
  if constexpr (std::is_same_v<T, float>) {
    result.criticalR = CriticalValueFor(table, nearestRow, n, normalityReference);
    result.criticalValueSource = ValueSource::TableRow;
  } else {
    const SimulatedCriticalValue critical = SimulatedCriticalValueFor(result.observations, normalityReference);
    result.criticalR = critical.r;
    result.criticalValueSource = ValueSource::Simulated;
    result.beyondSimulatedRows = critical.beyondLastRow;
  }
  return nearestRow;
}

// Needs the coefficients of both series and the critical value. The noSpread flag goes along
// because r means nothing when all errors are equal. The method stored here decides which branch
// MeasureErrors takes.
void ClassifyErrors(AnalysisResult& result) {
  for (SeriesResult* series : {&result.absolute, &result.percent}) {
    series->normality = ClassifySeries(series->r, result.criticalR, series->noSpread);
    series->method = MethodFor(series->normality);
  }
}

template <typename T>
void SetTwoSidedLevel(AnalysisResult& result, double twoSidedLevel) {
  const T rowCount = StoreAs<T>(static_cast<Ext>(result.observations));
  const T degreesOfFreedom = StoreAs<T>(Ext{rowCount} - 1);
  const T tail = TailProbabilityOf<T>(twoSidedLevel);
  result.rowCount = rowCount;
  result.degreesOfFreedom = degreesOfFreedom;
  result.tailProbability = tail;
  result.twoSidedLevel = StoreAs<T>(2 * Ext{tail});
  if constexpr (std::is_same_v<T, float>)
    result.tValue = StudentTQuantile<float>(tail, degreesOfFreedom);
  else
    result.tValue = ExactStudentTQuantile(tail, degreesOfFreedom);
  result.lowDegreesOfFreedom = std::is_same_v<T, float> && LowDegreesOfFreedom(degreesOfFreedom);
}

template <typename T>
void MeasureByNormalTheory(SeriesResult& series, std::span<const T> sorted, const AnalysisResult& result,
                           const ParallelFor& parallel) {
  // Nothing is lost in this cast, because SetTwoSidedLevel stored a value of type T. It must have
  // run before, or t is still 0.
  const T t = ValueAs<T>(result.tValue);
  if constexpr (std::is_same_v<T, float>)
    StoreMeasures(series, NormalAccuracyMeasures<float>(sorted, t));
  else
    StoreMeasures(series, AccurateNormalMeasures(sorted, t, parallel));
}

template <typename T>
void MeasureDistributionFree(SeriesResult& series, std::span<const T> sorted, const AnalysisResult& result,
                             const std::function<void(int pass)>& progress, const ParallelFor& parallel) {
  const T t = ValueAs<T>(result.tValue);
  if constexpr (std::is_same_v<T, float>)
    StoreMeasures(series, DistributionFreeAccuracyMeasures<float>(sorted, t, progress, parallel));
  else
    StoreMeasures(series, AccurateDistributionFreeMeasures(sorted, t, progress, parallel));
}

// Follows the method ClassifyErrors stored; without that step each series would silently be
// measured by its default, normal theory. Only the given series is written and only the t value is
// read from result, which lets RunAnalysis measure both series at the same time.
template <typename T>
void MeasureErrors(SeriesResult& series, std::span<const T> sorted, const AnalysisResult& result,
                   const std::function<void(int pass)>& progress, const ParallelFor& parallel) {
  if (series.method == AccuracyMethod::DistributionFree)
    MeasureDistributionFree<T>(series, sorted, result, progress, parallel);
  else
    MeasureByNormalTheory<T>(series, sorted, result, parallel);
}

// Overwrites the matrix, so a critical value must have been read from it before when the same
// matrix held the normality table. The wrapper adds the total number of rows to each report and
// lets the callback be empty.
void LoadToleranceTable(SingleMatrix& table, float n, const std::function<void(int row, int rows)>& onRowLoaded) {
  FillToleranceTable(table, n, [&](int row) {
    if (onRowLoaded) onRowLoaded(row, ToleranceRowCount);
  });
}

template <typename T>
float SetToleranceFactor(AnalysisResult& result, int confidenceReference, int proportionReference,
                         const SingleMatrix& table) {
  const float nearestRow = NearestToleranceRow(table);
  const int column = ToleranceColumn(confidenceReference, proportionReference);
  result.confidenceReference = confidenceReference;
  result.proportionReference = proportionReference;
  if constexpr (std::is_same_v<T, float>) {
    result.toleranceFactor = ToleranceFactorFor(table, nearestRow, TableSampleSize(result), column);
    result.toleranceFactorSource = ValueSource::TableRow;
  } else {
    result.toleranceFactor = ExactToleranceFactor(static_cast<double>(result.observations),
                                                  ChosenEntry(ToleranceConfidenceMenu, confidenceReference).value,
                                                  ChosenEntry(ToleranceProportionMenu, proportionReference).value);
    result.toleranceFactorSource = ValueSource::Exact;
  }
  return nearestRow;
}

template <typename T>
void FinishErrors(AnalysisResult& result) {
  const T factor = ValueAs<T>(result.toleranceFactor);
  for (SeriesResult* series : {&result.absolute, &result.percent}) {
    series->observations = result.observations;
    series->degreesOfFreedom = result.degreesOfFreedom;
    series->tValue = result.tValue;
    series->criticalR = result.criticalR;
    series->toleranceFactor = result.toleranceFactor;
    const T bias = ValueAs<T>(series->bias), stdDev = ValueAs<T>(series->stdDev);
    series->toleranceHalfWidth = ToleranceHalfWidth<T>(stdDev, factor);
    series->meanSquareError = MeanSquareError<T>(bias, stdDev);
    series->biasSignificant = BiasIsSignificant(series->bias, series->confidenceHalfWidth);
  }
}

template AnalysisResult BeginAnalysis<float>(std::string, FieldLabel, FieldLabel, std::size_t);
template AnalysisResult BeginAnalysis<double>(std::string, FieldLabel, FieldLabel, std::size_t);
template ObservationErrors<float> ComputeObservationErrors<float>(float, float, bool);
template ObservationErrors<double> ComputeObservationErrors<double>(double, double, bool);
template void SortErrors<float>(std::span<float>, const std::function<void(std::size_t)>&, std::span<float>,
                                const ParallelFor&);
template void SortErrors<double>(std::span<double>, const std::function<void(std::size_t)>&, std::span<double>,
                                 const ParallelFor&);
template std::size_t SortPasses<float>(std::size_t);
template std::size_t SortPasses<double>(std::size_t);
template void FillNormalScores<float>(std::span<float>, const ParallelFor&);
template void FillNormalScores<double>(std::span<double>, const ParallelFor&);
template void CorrelateErrors<float>(SeriesResult&, std::span<const float>, std::span<const float>,
                                     const std::function<void(int, float)>&, const ParallelFor&);
template void CorrelateErrors<double>(SeriesResult&, std::span<const double>, std::span<const double>,
                                      const std::function<void(int, double)>&, const ParallelFor&);
template float SetCriticalValue<float>(AnalysisResult&, int, SingleMatrix&);
template float SetCriticalValue<double>(AnalysisResult&, int, SingleMatrix&);
template void SetTwoSidedLevel<float>(AnalysisResult&, double);
template void SetTwoSidedLevel<double>(AnalysisResult&, double);
template void MeasureByNormalTheory<float>(SeriesResult&, std::span<const float>, const AnalysisResult&,
                                           const ParallelFor&);
template void MeasureByNormalTheory<double>(SeriesResult&, std::span<const double>, const AnalysisResult&,
                                            const ParallelFor&);
template void MeasureDistributionFree<float>(SeriesResult&, std::span<const float>, const AnalysisResult&,
                                             const std::function<void(int)>&, const ParallelFor&);
template void MeasureDistributionFree<double>(SeriesResult&, std::span<const double>, const AnalysisResult&,
                                              const std::function<void(int)>&, const ParallelFor&);
template void MeasureErrors<float>(SeriesResult&, std::span<const float>, const AnalysisResult&,
                                   const std::function<void(int)>&, const ParallelFor&);
template void MeasureErrors<double>(SeriesResult&, std::span<const double>, const AnalysisResult&,
                                    const std::function<void(int)>&, const ParallelFor&);
template float SetToleranceFactor<float>(AnalysisResult&, int, int, const SingleMatrix&);
template float SetToleranceFactor<double>(AnalysisResult&, int, int, const SingleMatrix&);
template void FinishErrors<float>(AnalysisResult&);
template void FinishErrors<double>(AnalysisResult&);

}  // namespace errscope

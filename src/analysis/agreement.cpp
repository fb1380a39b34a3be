#include "analysis/agreement.h"

#include <vector>

#include "analysis/regression_measures.h"
#include "core/contract.h"
#include "stats/concordance.h"
#include "stats/decimal_values.h"
#include "stats/deming_regression.h"
#include "stats/level_difference_moments.h"
#include "stats/limits_of_agreement.h"
#include "stats/nonparametric_limits.h"
#include "stats/paired_points.h"
#include "stats/passing_bablok.h"
#include "stats/proportional_bias.h"
#include "stats/regression_limits.h"
#include "stats/repeated_measures_limits.h"

namespace errscope {

namespace {

template <typename T>
Interval<double> IntervalOf(const Interval<T>& interval) {
  return {interval.lower, interval.upper};
}

// A kernel's line, member by member: slope and intercept cannot swap places.
template <typename Kernel>
void StoreLine(LineFit& line, const Kernel& fit, bool intervalsDefined) {
  line.defined = fit.defined;
  line.slope = fit.slope;
  line.intercept = fit.intercept;
  line.intervalsDefined = intervalsDefined;
  line.slopeInterval = IntervalOf(fit.slopeInterval);
  line.interceptInterval = IntervalOf(fit.interceptInterval);
}

template <typename T>
void StoreProportionalBias(AgreementResult& a, std::span<const SlopePoint> pairs, const PairedMoments& levelDifference,
                           T alpha, const ParallelFor& parallel, bool lineOnly, PointScale scale) {
  const ProportionalBiasResult<T> r =
      ProportionalBias<T>(pairs, levelDifference, alpha, parallel, lineOnly, a.against, scale);
  StoreLine(a.proportionalBias, r, r.defined && !lineOnly);
  a.proportionalBias.pValue = r.pValue;
  a.proportionalBias.significant = r.significant;
  if (lineOnly) return;
  const KendallTauResult<T> h = Heteroscedasticity<T>(pairs, alpha, parallel, a.against, scale);
  a.heteroscedasticity.defined = h.defined;
  a.heteroscedasticity.tau = h.tau;
  a.heteroscedasticity.pValue = h.pValue;
  a.heteroscedasticity.significant = h.significant;
}

template <typename T>
void StoreLimits(AgreementResult& a, std::span<const SlopePoint> pairs, const PairedMoments& levelDifference, T alpha,
                 const ParallelFor& parallel, PointScale scale) {
  const LimitsOfAgreementResult<T> r =
      a.limits.scale == DifferenceScale::Absolute
          ? AbsoluteLimitsOfAgreement<T>(levelDifference, alpha)
          : LimitsOfAgreement<T>(pairs, alpha, parallel, a.limits.scale, a.against, scale);
  auto& limits = a.limits;
  limits.defined = r.defined;
  limits.pairs = r.pairs;
  limits.leftOut = r.leftOut;
  limits.bias = r.bias;
  limits.standardDeviation = r.standardDeviation;
  limits.z = r.z;
  limits.lower = r.lower;
  limits.upper = r.upper;
  limits.lowerExact = IntervalOf(r.lowerExact);
  limits.upperExact = IntervalOf(r.upperExact);
  limits.lowerApproximate = IntervalOf(r.lowerApproximate);
  limits.upperApproximate = IntervalOf(r.upperApproximate);
}

template <typename T>
void StoreConcordance(AgreementResult& a, std::span<const SlopePoint> pairs, T alpha, const ParallelFor& parallel,
                      PointScale scale) {
  const ConcordanceResult<T> r = Concordance<T>(pairs, alpha, parallel, scale);
  auto& c = a.concordance;
  c.defined = r.defined;
  c.rho = r.rho;
  c.factorsDefined = r.factorsDefined;
  c.pearson = r.pearson;
  c.accuracy = r.accuracy;
  c.intervalDefined = r.intervalDefined;
  c.interval = IntervalOf(r.interval);
}

template <typename T>
PassingBablokResult<T> StorePassingBablok(AgreementResult& a, std::span<const SlopePoint> pairs, T alpha,
                                          const ParallelFor& parallel, PointScale scale) {
  PassingBablokResult<T> p = PassingBablok<T>(pairs, alpha, {}, parallel, PassingBablokScope::All, scale);
  auto& pb = a.passingBablok;
  StoreLine(pb, p, p.intervalsDefined);
  pb.slopes = p.slopeCount;
  pb.cusumStatistic = p.cusumStatistic;
  pb.cusumCritical = p.cusumCritical;
  pb.cusumPValue = p.cusumPValue;
  pb.linear = p.linear;
  return p;
}

template <typename T>
AgreementResult::LimitsByLevel::Line LineOf(const LevelLine<T>& line) {
  return {line.intercept, line.slope};
}

template <typename T>
void StoreLimitsByLevel(AgreementResult& a, std::span<const SlopePoint> pairs, const PairedMoments& levelDifference,
                        T alpha, const ParallelFor& parallel, PointScale scale) {
  const RegressionLimitsResult<T> r = RegressionLimits<T>(pairs, levelDifference, alpha, a.against, parallel, scale);
  auto& l = a.limitsByLevel;
  l.defined = r.defined;
  l.bias = LineOf(r.bias);
  l.standardDeviation = LineOf(r.standardDeviation);
  l.lower = LineOf(r.lower);
  l.upper = LineOf(r.upper);
  l.z = r.z;
}

template <typename T>
AgreementResult::NonparametricLimits::Quantile QuantileOf(const SampleQuantile<T>& q) {
  return {q.value, q.intervalDefined, IntervalOf(q.interval), q.coverage};
}

// Whether the normality verdict of the limits' differences supports the
// normal limits: the absolute series's for absolute differences, the percent
// series's for percent differences of the standard (the same differences,
// negated); the analysis judges no others.
std::optional<bool> NormalLimitsSupported(const AnalysisResult& result, const AgreementResult& a) {
  const SeriesResult* series = nullptr;
  if (a.limits.scale == DifferenceScale::Absolute) series = &result.absolute;
  if (a.limits.scale == DifferenceScale::Percent && a.against == DifferenceReference::Standard)
    series = &result.percent;
  if (!series || !series->defined) return std::nullopt;
  return series->normality != Normality::NonNormal;
}

template <typename T>
void StoreNonparametricLimits(AgreementResult& a, std::span<const SlopePoint> pairs, T alpha,
                              const ParallelFor& parallel, const AnalysisResult& result, PointScale scale) {
  const NonparametricLimitsResult<T> r =
      NonparametricLimits<T>(pairs, alpha, a.limits.scale, a.against, parallel, scale);
  auto& n = a.nonparametricLimits;
  n.defined = r.defined;
  n.pairs = r.pairs;
  n.leftOut = r.leftOut;
  n.pairsToBound = r.pairsToBound;
  n.lower = QuantileOf(r.lower);
  n.upper = QuantileOf(r.upper);
  n.normalLimitsSupported = NormalLimitsSupported(result, a);
}

template <typename T>
void StoreRepeatedMeasures(AgreementResult& a, std::span<const T> standard, std::span<const T> tested, T alpha,
                           const LimitsChoices& choices, const ParallelFor& parallel,
                           const std::optional<DecimalPairs>& decimals) {
  SubjectPoints grouped;
  PointScale scale;
  if (decimals) {
    // The decimals written as whole numbers, in the rows' order.
    scale.decimals = decimals->decimals;
    const double unit = PowerOfTen(scale.decimals);
    std::vector<double> x(standard.size()), y(standard.size());
    for (std::size_t i = 0; i < x.size(); ++i)
      x[i] = ScaledWhole(decimals->standard[i], unit), y[i] = ScaledWhole(decimals->tested[i], unit);
    grouped = GroupedBySubject<double>(x, y, choices.subjects, parallel);
  } else {
    grouped = GroupedBySubject<T>(standard, tested, choices.subjects, parallel);
  }
  const RepeatedMeasuresResult<T> r =
      RepeatedMeasuresLimits<T>(std::span<const SubjectPoint>(grouped), choices.replicates, alpha, parallel, scale);
  AgreementResult::RepeatedMeasures m;
  m.defined = r.defined;
  m.replicates = choices.replicates;
  m.subjects = r.subjects;
  m.pairs = r.pairs;
  m.bias = r.bias;
  m.biasInterval = IntervalOf(r.biasInterval);
  m.betweenVariance = r.betweenVariance;
  m.withinDefined = r.withinDefined;
  m.withinVariance = r.withinVariance;
  m.standardWithinVariance = r.standardWithinVariance;
  m.testedWithinVariance = r.testedWithinVariance;
  m.standardDeviation = r.standardDeviation;
  m.z = r.z;
  m.lower = r.lower;
  m.upper = r.upper;
  m.lowerInterval = IntervalOf(r.lowerInterval);
  m.upperInterval = IntervalOf(r.upperInterval);
  a.repeatedMeasures = m;
}

// The limits of agreement, by every method the choices ask for: the normal
// ones and those by level always (a figure draws them), the non-parametric
// and the repeated-measures ones with every measure.
template <typename T>
void StoreAllLimits(AgreementResult& a, const AnalysisResult& result, std::span<const SlopePoint> pairs,
                    const PairedMoments& levelDifference, std::span<const T> standard, std::span<const T> tested,
                    T alpha, const LimitsChoices& choices, const ParallelFor& parallel, bool all,
                    const std::optional<DecimalPairs>& decimals) {
  const PointScale scale{decimals ? decimals->decimals : -1};
  StoreLimits<T>(a, pairs, levelDifference, alpha, parallel, scale);
  StoreLimitsByLevel<T>(a, pairs, levelDifference, alpha, parallel, scale);
  if (!all) return;
  StoreNonparametricLimits<T>(a, pairs, alpha, parallel, result, scale);
  if (!choices.subjects.empty()) StoreRepeatedMeasures<T>(a, standard, tested, alpha, choices, parallel, decimals);
}

}  // namespace

std::string_view DifferenceScaleName(DifferenceScale scale) {
  switch (scale) {
    case DifferenceScale::Absolute: return "absolute";
    case DifferenceScale::Percent: return "percent";
    case DifferenceScale::Ratio: return "ratio";
  }
  return "";
}

std::string_view DifferenceReferenceName(DifferenceReference reference) {
  return reference == DifferenceReference::Standard ? "standard" : "mean";
}

std::string_view ReplicateModelName(ReplicateModel model) { return model == ReplicateModel::Fixed ? "fixed" : "varying"; }

std::optional<DifferenceScale> DifferenceScaleNamed(std::string_view name) {
  for (const DifferenceScale s : {DifferenceScale::Absolute, DifferenceScale::Percent, DifferenceScale::Ratio})
    if (name == DifferenceScaleName(s)) return s;
  return std::nullopt;
}

std::optional<DifferenceReference> DifferenceReferenceNamed(std::string_view name) {
  for (const DifferenceReference r : {DifferenceReference::Standard, DifferenceReference::Mean})
    if (name == DifferenceReferenceName(r)) return r;
  return std::nullopt;
}

std::optional<ReplicateModel> ReplicateModelNamed(std::string_view name) {
  for (const ReplicateModel m : {ReplicateModel::Fixed, ReplicateModel::Varying})
    if (name == ReplicateModelName(m)) return m;
  return std::nullopt;
}

template <typename T>
void MeasureAgreement(AnalysisResult& result, std::span<const T> standard, std::span<const T> tested,
                      double demingRatio, const ParallelFor& parallel, AgreementScope scope,
                      const RegressionOptions& regressions, const LimitsChoices& limits,
                      const std::optional<DecimalPairs>& decimals) {
  ERRSCOPE_EXPECTS(standard.size() == tested.size() && standard.size() == result.observations);
  ERRSCOPE_EXPECTS(limits.subjects.empty() || limits.subjects.size() == standard.size());
  ERRSCOPE_EXPECTS(result.twoSidedLevel > 0 && result.twoSidedLevel < 1 && demingRatio > 0);
  AgreementResult a;
  a.level = result.twoSidedLevel;
  a.demingRatio = demingRatio;
  a.limits.scale = limits.scale;
  a.against = limits.against;
  const T alpha = ValueAs<T>(result.twoSidedLevel), ratio = static_cast<T>(demingRatio);
  // Every measure over the pairs in one order, that of (x, y), held once:
  // the values, or the decimals written as whole numbers at their scale.
  const PointScale scale{decimals ? decimals->decimals : -1};
  const PairedPoints sorted = decimals ? SortedScaledPairs(decimals->standard, decimals->tested, scale.decimals, parallel)
                                       : SortedPairs(standard, tested, parallel);
  const std::span<const SlopePoint> pairs(sorted);
  // Passing–Bablok, most of the work, beside the others; each task writes
  // its own members.  The others come first, so that on one thread and on
  // many the first failure is theirs, as in the order of the outputs.
  const bool all = scope == AgreementScope::All;
  a.passingBablok.leftOut = !all && pairs.size() > FigurePassingBablokLimit;
  PassingBablokResult<T> passingBablok;
  DemingResult<T> deming;
  parallel.run(2, [&](std::size_t task) {
    if (task == 1) {
      if (!a.passingBablok.leftOut) passingBablok = StorePassingBablok<T>(a, pairs, alpha, parallel, scale);
      return;
    }
    // The sums of levels and differences, once for the three measures that
    // begin with them.
    const PairedMoments levelDifference = LevelDifferenceMoments<T>(pairs, a.against, scale, parallel);
    StoreProportionalBias<T>(a, pairs, levelDifference, alpha, parallel, !all, scale);
    StoreAllLimits<T>(a, result, pairs, levelDifference, standard, tested, alpha, limits, parallel, all, decimals);
    if (all) StoreConcordance<T>(a, pairs, alpha, parallel, scale);
    deming = StoreDemingFit<T>(a, pairs, alpha, ratio, regressions.deming, parallel, !all, scale);
  });
  if (all) StoreRegressionExtras<T>(a, pairs, alpha, ratio, regressions, deming, passingBablok, parallel, scale);
  result.agreement = a;
}

template void MeasureAgreement<float>(AnalysisResult&, std::span<const float>, std::span<const float>, double,
                                      const ParallelFor&, AgreementScope, const RegressionOptions&,
                                      const LimitsChoices&, const std::optional<DecimalPairs>&);
template void MeasureAgreement<double>(AnalysisResult&, std::span<const double>, std::span<const double>, double,
                                       const ParallelFor&, AgreementScope, const RegressionOptions&,
                                       const LimitsChoices&, const std::optional<DecimalPairs>&);

}  // namespace errscope

#include "analysis/agreement.h"

#include "core/contract.h"
#include "stats/concordance.h"
#include "stats/deming_regression.h"
#include "stats/limits_of_agreement.h"
#include "stats/paired_points.h"
#include "stats/passing_bablok.h"
#include "stats/proportional_bias.h"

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
void StoreProportionalBias(AgreementResult& a, std::span<const SlopePoint> pairs, T alpha, const ParallelFor& parallel,
                           bool lineOnly, PointScale scale) {
  const ProportionalBiasResult<T> r = ProportionalBias<T>(pairs, alpha, parallel, lineOnly, scale);
  StoreLine(a.proportionalBias, r, r.defined && !lineOnly);
  a.proportionalBias.pValue = r.pValue;
  a.proportionalBias.significant = r.significant;
  if (lineOnly) return;
  const KendallTauResult<T> h = Heteroscedasticity<T>(pairs, alpha, parallel, scale);
  a.heteroscedasticity.defined = h.defined;
  a.heteroscedasticity.tau = h.tau;
  a.heteroscedasticity.pValue = h.pValue;
  a.heteroscedasticity.significant = h.significant;
}

template <typename T>
void StoreLimits(AgreementResult& a, std::span<const SlopePoint> pairs, T alpha, const ParallelFor& parallel,
                 PointScale scale) {
  const LimitsOfAgreementResult<T> r = LimitsOfAgreement<T>(pairs, alpha, parallel, scale);
  auto& limits = a.limits;
  limits.defined = r.defined;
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
void StoreDeming(AgreementResult& a, std::span<const SlopePoint> pairs, T alpha, T ratio, const ParallelFor& parallel,
                 bool lineOnly, PointScale scale) {
  const DemingResult<T> d = DemingRegression<T>(pairs, ratio, alpha, parallel, lineOnly, scale);
  StoreLine(a.deming, d, d.intervalsDefined);
}

template <typename T>
void StorePassingBablok(AgreementResult& a, std::span<const SlopePoint> pairs, T alpha, const ParallelFor& parallel,
                        PointScale scale) {
  const PassingBablokResult<T> p = PassingBablok<T>(pairs, alpha, {}, parallel, scale);
  auto& pb = a.passingBablok;
  StoreLine(pb, p, p.intervalsDefined);
  pb.slopes = p.slopeCount;
  pb.cusumStatistic = p.cusumStatistic;
  pb.cusumCritical = p.cusumCritical;
  pb.cusumPValue = p.cusumPValue;
  pb.linear = p.linear;
}

}  // namespace

template <typename T>
void MeasureAgreement(AnalysisResult& result, std::span<const T> standard, std::span<const T> tested,
                      double demingRatio, const ParallelFor& parallel, AgreementScope scope,
                      const std::optional<DecimalPairs>& decimals) {
  ERRSCOPE_EXPECTS(standard.size() == tested.size() && standard.size() == result.observations);
  ERRSCOPE_EXPECTS(result.twoSidedLevel > 0 && result.twoSidedLevel < 1 && demingRatio > 0);
  AgreementResult a;
  a.level = result.twoSidedLevel;
  a.demingRatio = demingRatio;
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
  parallel.run(2, [&](std::size_t task) {
    if (task == 1) {
      if (!a.passingBablok.leftOut) StorePassingBablok<T>(a, pairs, alpha, parallel, scale);
      return;
    }
    StoreProportionalBias<T>(a, pairs, alpha, parallel, !all, scale);
    if (all) StoreLimits<T>(a, pairs, alpha, parallel, scale);
    if (all) StoreConcordance<T>(a, pairs, alpha, parallel, scale);
    StoreDeming<T>(a, pairs, alpha, ratio, parallel, !all, scale);
  });
  result.agreement = a;
}

template void MeasureAgreement<float>(AnalysisResult&, std::span<const float>, std::span<const float>, double,
                                      const ParallelFor&, AgreementScope, const std::optional<DecimalPairs>&);
template void MeasureAgreement<double>(AnalysisResult&, std::span<const double>, std::span<const double>, double,
                                       const ParallelFor&, AgreementScope, const std::optional<DecimalPairs>&);

}  // namespace errscope

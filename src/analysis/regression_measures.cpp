#include "analysis/regression_measures.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "analysis/failure.h"
#include "stats/bootstrap.h"
#include "stats/concordance.h"
#include "stats/decision_level_bias.h"
#include "stats/weighted_deming.h"

namespace errscope {

namespace {

[[noreturn]] void Refuse(const std::string& message, std::string context) {
  throw AnalysisFailure(message, std::move(context), FailureKind::Input);
}

template <typename T>
std::vector<T> LevelsAs(const std::vector<double>& levels) {
  std::vector<T> out;
  for (const double level : levels) out.push_back(StoreAs<T>(level));
  return out;
}

template <typename T>
AgreementResult::LevelBiases Stored(const LevelBiases<T>& b) {
  AgreementResult::LevelBiases out;
  out.defined = b.defined;
  out.bias.assign(b.bias.begin(), b.bias.end());
  out.intervalsDefined = b.intervalsDefined;
  for (const Interval<T>& i : b.intervals) out.intervals.push_back(Interval<double>{i.lower, i.upper});
  return out;
}

constexpr double NotDefined = std::numeric_limits<double>::quiet_NaN();

template <typename T>
void Append(std::vector<double>& out, bool defined, T value) {
  out.push_back(defined ? static_cast<double>(value) : NotDefined);
}

template <typename T>
void AppendBiases(std::vector<double>& out, const LevelBiases<T>& b, std::size_t levels) {
  for (std::size_t k = 0; k < levels; ++k) out.push_back(b.defined ? static_cast<double>(b.bias[k]) : NotDefined);
}

// The statistics the bootstrap resamples, in this order: Passing–Bablok's
// slope and intercept, Deming's, the concordance, then the biases at the
// levels of least squares, Deming and Passing–Bablok.
template <typename T>
std::vector<double> Statistics(std::span<const SlopePoint> pairs, std::span<const T> levels, T alpha, T ratio,
                               DemingWeighting weighting, PointScale scale) {
  std::vector<double> out;
  const PassingBablokResult<T> pb = PassingBablok<T>(pairs, alpha, {}, {}, PassingBablokScope::Estimates, scale);
  Append(out, pb.defined, pb.slope);
  Append(out, pb.defined, pb.intercept);
  const DemingResult<T> deming = weighting == DemingWeighting::Weighted
                                     ? static_cast<DemingResult<T>>(WeightedDeming<T>(pairs, ratio, alpha, {}, true, scale))
                                     : DemingRegression<T>(pairs, ratio, alpha, {}, true, scale);
  Append(out, deming.defined, deming.slope);
  Append(out, deming.defined, deming.intercept);
  const ConcordanceResult<T> c = Concordance<T>(pairs, alpha, {}, scale);
  Append(out, c.defined, c.rho);
  AppendBiases(out, LeastSquaresBiasAt<T>(pairs, levels, alpha, {}, true, scale), levels.size());
  AppendBiases(out, DemingBiasAt<T>(deming, levels), levels.size());
  AppendBiases(out, PassingBablokBiasAt<T>(pb, levels), levels.size());
  return out;
}

std::optional<Interval<double>> IntervalOf(const BcaInterval& bca) {
  return bca.defined ? std::optional<Interval<double>>(bca.interval) : std::nullopt;
}

template <typename T>
void StoreBootstrap(AgreementResult& a, std::span<const SlopePoint> pairs, std::span<const T> levels, T alpha,
                    T ratio, const RegressionOptions& options, const ParallelFor& parallel, PointScale scale) {
  auto& boot = a.bootstrap;
  boot.done = true;
  boot.resamples = options.bootstrapResamples;
  boot.seed = options.bootstrapSeed;
  if (pairs.empty()) return;
  const std::vector<double> estimates = Statistics<T>(pairs, levels, alpha, ratio, options.deming, scale);
  const BootstrapResult r = BootstrapIntervals(
      pairs, estimates,
      [&](std::span<const SlopePoint> sample, std::span<double> out) {
        const std::vector<double> values = Statistics<T>(sample, levels, alpha, ratio, options.deming, scale);
        std::copy(values.begin(), values.end(), out.begin());
      },
      {options.bootstrapResamples, options.bootstrapSeed}, Ext{alpha}, parallel);
  boot.jackknifeSamples = r.jackknifeSamples;
  boot.passingBablokSlope = IntervalOf(r.intervals[0]);
  boot.passingBablokIntercept = IntervalOf(r.intervals[1]);
  boot.demingSlope = IntervalOf(r.intervals[2]);
  boot.demingIntercept = IntervalOf(r.intervals[3]);
  boot.concordance = IntervalOf(r.intervals[4]);
  const std::size_t k = levels.size();
  for (std::size_t i = 0; i < k; ++i) {
    boot.leastSquaresBias.push_back(IntervalOf(r.intervals[5 + i]));
    boot.demingBias.push_back(IntervalOf(r.intervals[5 + k + i]));
    a.decisionLevels.passingBablok.intervals.push_back(IntervalOf(r.intervals[5 + 2 * k + i]));
  }
  a.decisionLevels.passingBablok.intervalsDefined = a.decisionLevels.passingBablok.defined && k > 0;
}

}  // namespace

void CheckRegressionOptions(const RegressionOptions& o) {
  if (o.decisionLevels.size() > MaximumDecisionLevels)
    Refuse("At most " + std::to_string(MaximumDecisionLevels) + " decision levels",
           "not " + std::to_string(o.decisionLevels.size()));
  for (const double level : o.decisionLevels)
    if (!std::isfinite(level)) Refuse("A decision level must be a finite number", "not " + std::to_string(level));
  if (o.bootstrapResamples > MaximumBootstrapResamples)
    Refuse("At most " + std::to_string(MaximumBootstrapResamples) + " bootstrap resamples",
           "not " + std::to_string(o.bootstrapResamples));
  if (o.bootstrapSeed > MaximumBootstrapSeed)
    Refuse("The bootstrap seed must lie between 0 and " + std::to_string(MaximumBootstrapSeed),
           "not " + std::to_string(o.bootstrapSeed));
}

template <typename T>
DemingResult<T> StoreDemingFit(AgreementResult& a, std::span<const SlopePoint> pairs, T alpha, T ratio,
                               DemingWeighting weighting, const ParallelFor& parallel, bool lineOnly,
                               PointScale scale) {
  a.demingWeighting = weighting;
  DemingResult<T> fit;
  if (weighting == DemingWeighting::Weighted) {
    const WeightedDemingResult<T> w = WeightedDeming<T>(pairs, ratio, alpha, parallel, lineOnly, scale);
    a.weightedDeming.fits = w.fits;
    a.weightedDeming.converged = w.outcome == WeightedDemingOutcome::Converged;
    a.weightedDeming.nonPositiveLevel = w.outcome == WeightedDemingOutcome::NonPositiveLevel;
    a.weightedDeming.refitted = w.refitted;
    fit = w;
  } else {
    fit = DemingRegression<T>(pairs, ratio, alpha, parallel, lineOnly, scale);
  }
  LineFit& line = a.deming;
  line.defined = fit.defined;
  line.slope = fit.slope;
  line.intercept = fit.intercept;
  line.intervalsDefined = fit.intervalsDefined;
  line.slopeInterval = {fit.slopeInterval.lower, fit.slopeInterval.upper};
  line.interceptInterval = {fit.interceptInterval.lower, fit.interceptInterval.upper};
  return fit;
}

template <typename T>
void StoreRegressionExtras(AgreementResult& a, std::span<const SlopePoint> pairs, T alpha, T ratio,
                           const RegressionOptions& options, const DemingResult<T>& deming,
                           const PassingBablokResult<T>& passingBablok, const ParallelFor& parallel,
                           PointScale scale) {
  const std::vector<T> levels = LevelsAs<T>(options.decisionLevels);
  auto& d = a.decisionLevels;
  d.levels.assign(levels.begin(), levels.end());
  if (!levels.empty()) {
    d.leastSquares = Stored(LeastSquaresBiasAt<T>(pairs, levels, alpha, parallel, false, scale));
    d.deming = Stored(DemingBiasAt<T>(deming, levels));
    d.passingBablok = Stored(PassingBablokBiasAt<T>(passingBablok, levels));
  }
  if (options.bootstrapResamples > 0) StoreBootstrap<T>(a, pairs, levels, alpha, ratio, options, parallel, scale);
}

template DemingResult<float> StoreDemingFit<float>(AgreementResult&, std::span<const SlopePoint>, float, float,
                                                   DemingWeighting, const ParallelFor&, bool, PointScale);
template DemingResult<double> StoreDemingFit<double>(AgreementResult&, std::span<const SlopePoint>, double, double,
                                                     DemingWeighting, const ParallelFor&, bool, PointScale);
template void StoreRegressionExtras<float>(AgreementResult&, std::span<const SlopePoint>, float, float,
                                           const RegressionOptions&, const DemingResult<float>&,
                                           const PassingBablokResult<float>&, const ParallelFor&, PointScale);
template void StoreRegressionExtras<double>(AgreementResult&, std::span<const SlopePoint>, double, double,
                                            const RegressionOptions&, const DemingResult<double>&,
                                            const PassingBablokResult<double>&, const ParallelFor&, PointScale);

}  // namespace errscope

#include "stats/bca_interval.h"

#include <algorithm>
#include <cmath>

#include <boost/math/distributions/normal.hpp>

#include "core/contract.h"

namespace errscope {

namespace {

bool AnyNaN(std::span<const double> values) {
  return std::any_of(values.begin(), values.end(), [](double v) { return std::isnan(v); });
}

// Σ(θ̄ − θᵢ)³ / (6·[Σ(θ̄ − θᵢ)²]^(3/2)), the mean and the sums in extended precision.
Ext Acceleration(std::span<const double> jackknife) {
  Ext sum = 0;
  for (const double v : jackknife) sum += v;
  const Ext mean = sum / static_cast<Ext>(jackknife.size());
  Ext squares = 0, cubes = 0;
  for (const double v : jackknife) {
    const Ext d = mean - v;
    squares += d * d;
    cubes += d * d * d;
  }
  if (!(squares > 0)) return 0;
  return cubes / (6 * squares * std::sqrt(squares));
}

}  // namespace

BcaInterval BcaIntervalOf(double estimate, std::span<double> replicates, std::span<const double> jackknife,
                          Ext alpha) {
  ERRSCOPE_EXPECTS(alpha > 0 && alpha < 1);
  BcaInterval result;
  const std::size_t b = replicates.size();
  if (b == 0 || jackknife.empty() || std::isnan(estimate) || AnyNaN(replicates) || AnyNaN(jackknife)) return result;
  std::sort(replicates.begin(), replicates.end());
  const auto below = std::lower_bound(replicates.begin(), replicates.end(), estimate) - replicates.begin();
  const auto notAbove = std::upper_bound(replicates.begin(), replicates.end(), estimate) - replicates.begin();
  const Ext share = (static_cast<Ext>(below) + static_cast<Ext>(notAbove - below) / 2) / static_cast<Ext>(b);
  if (!(share > 0 && share < 1)) return result;
  const boost::math::normal_distribution<Ext> normal;
  const Ext z0 = boost::math::quantile(normal, share);
  const Ext a = Acceleration(jackknife);
  const Ext z = boost::math::quantile(boost::math::complement(normal, alpha / 2));
  double ends[2];
  for (int side = 0; side < 2; ++side) {
    const Ext zk = z0 + (side == 0 ? -z : z);
    const Ext turn = 1 - a * zk;
    if (!(turn > 0)) return result;
    const Ext level = boost::math::cdf(normal, z0 + zk / turn);
    const Ext rank = std::clamp(std::ceil(static_cast<Ext>(b) * level), Ext{1}, static_cast<Ext>(b));
    ends[side] = replicates[static_cast<std::size_t>(rank) - 1];
  }
  result.defined = true;
  result.interval = {ends[0], ends[1]};
  result.biasCorrection = z0;
  result.acceleration = a;
  return result;
}

}  // namespace errscope

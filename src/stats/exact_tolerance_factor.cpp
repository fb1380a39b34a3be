#include "stats/exact_tolerance_factor.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <mutex>
#include <numbers>
#include <tuple>
#include <utility>
#include <vector>

#include <boost/math/distributions/normal.hpp>
#include <boost/math/quadrature/gauss.hpp>
#include <boost/math/special_functions/erf.hpp>
#include <boost/math/special_functions/gamma.hpp>
#include <boost/math/tools/roots.hpp>

#include "core/contract.h"

namespace errscope {

namespace {

// The standardized mean z runs over [0, UpperZ], cut into panels of a fixed
// Gauss–Legendre rule.
constexpr double UpperZ = 9;
constexpr int Panels = 6;
using PanelRule = boost::math::quadrature::gauss<double, 20>;

double UpperNormalTail(double x) { return boost::math::erfc(x / std::numbers::sqrt2) / 2; }
double NormalDensity(double x) { return std::exp(-x * x / 2) / std::sqrt(2 * std::numbers::pi); }
double UpperNormalQuantile(double q) {
  return boost::math::quantile(boost::math::complement(boost::math::normal_distribution<double>(), q));
}

// r with Φ(d + r) − Φ(d − r) = P, from the tails outside the interval,
// Q(r − d) + Q(r + d) = 1 − P, which fall with r and are convex for r > d.
// Both starting bounds lie at or left of the root (the content is largest
// about the centre, and Q(r − d) alone reaches 1 − P at d + z₁₋ₚ), so Newton's
// steps from there rise to the root without passing it.
class CoverageRadius {
 public:
  explicit CoverageRadius(double proportion)
      : tail_(1 - proportion), tailQuantile_(UpperNormalQuantile(tail_)), halfTailQuantile_(UpperNormalQuantile(tail_ / 2)) {}

  double operator()(double d) const {
    const double lower = std::max(d + tailQuantile_, halfTailQuantile_);
    const double upper = d + halfTailQuantile_;
    const auto outside = [&](double r) {
      return std::pair{UpperNormalTail(r - d) + UpperNormalTail(r + d) - tail_,
                       -(NormalDensity(r - d) + NormalDensity(r + d))};
    };
    std::uintmax_t iterations = 100;
    return boost::math::tools::newton_raphson_iterate(outside, lower, lower, upper, 50, iterations);
  }

 private:
  double tail_, tailQuantile_, halfTailQuantile_;
};

struct Node {
  double weight;         // 2·φ(z) times the rule's weight
  double radiusSquared;  // r(z/√n)²
};

std::vector<Node> Nodes(double n, double proportion) {
  const CoverageRadius radius(proportion);
  const double halfWidth = UpperZ / Panels / 2;
  std::vector<Node> nodes;
  const auto add = [&](double z, double weight) {
    const double r = radius(z / std::sqrt(n));
    nodes.push_back({2 * NormalDensity(z) * weight * halfWidth, r * r});
  };
  const auto& abscissae = PanelRule::abscissa();
  const auto& weights = PanelRule::weights();
  for (int panel = 0; panel < Panels; ++panel) {
    const double centre = (2 * panel + 1) * halfWidth;
    for (std::size_t k = 0; k < abscissae.size(); ++k) {
      if (abscissae[k] == 0) {
        add(centre, weights[k]);
      } else {
        add(centre - abscissae[k] * halfWidth, weights[k]);
        add(centre + abscissae[k] * halfWidth, weights[k]);
      }
    }
  }
  return nodes;
}

// K solves shortfall(K) = 0: TOMS 748 from the Wald–Wolfowitz approximation.
double SolveFactor(double n, double confidence, double proportion) {
  const double nu = n - 1;
  const double missed = 1 - confidence;
  const std::vector<Node> nodes = Nodes(n, proportion);
  // The probability that x̄ ± K·s holds less than P, less 1 − γ: it falls with K.
  const auto shortfall = [&](double k) {
    double sum = 0;
    for (const Node& node : nodes) sum += node.weight * boost::math::gamma_p(nu / 2, nu * node.radiusSquared / (2 * k * k));
    return sum - missed;
  };
  const double guess =
      CoverageRadius(proportion)(1 / std::sqrt(n)) * std::sqrt(nu / (2 * boost::math::gamma_p_inv(nu / 2, missed)));
  std::uintmax_t iterations = 100;
  const auto [low, high] = boost::math::tools::bracket_and_solve_root(
      shortfall, guess, 1.05, false, boost::math::tools::eps_tolerance<double>(52), iterations);
  return low + (high - low) / 2;
}

// Factors already found, by (n, γ, P): an analysis per group of a file asks
// for the same few again and again.  Bounded, so that no run can grow it
// without end.
class FactorCache {
 public:
  double get(double n, double confidence, double proportion) {
    const Key key{n, confidence, proportion};
    {
      const std::lock_guard lock(mutex_);
      if (const auto found = factors_.find(key); found != factors_.end()) return found->second;
    }
    const double factor = SolveFactor(n, confidence, proportion);
    const std::lock_guard lock(mutex_);
    if (factors_.size() >= MostKept) factors_.clear();
    factors_.emplace(key, factor);
    return factor;
  }

 private:
  using Key = std::tuple<double, double, double>;
  static constexpr std::size_t MostKept = 4096;
  std::mutex mutex_;
  std::map<Key, double> factors_;
};

}  // namespace

double ExactToleranceFactor(double n, double confidence, double proportion) {
  ERRSCOPE_EXPECTS(n >= 2);
  ERRSCOPE_EXPECTS(confidence > 0 && confidence < 1);
  ERRSCOPE_EXPECTS(proportion > 0 && proportion < 1);
  static FactorCache cache;
  return cache.get(n, confidence, proportion);
}

}  // namespace errscope

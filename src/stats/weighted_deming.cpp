#include "stats/weighted_deming.h"

#include <cmath>
#include <vector>

#include "core/contract.h"
#include "stats/paired_moments.h"

namespace errscope {

namespace {

constexpr std::size_t None = static_cast<std::size_t>(-1);
constexpr Ext Tolerance = 0x1p-56L;

struct Line {
  Ext slope = 0, intercept = 0;
};

// A pair's level on the line: the mean of its estimated true values.
Ext LevelOn(const SlopePoint& p, const Line& line, Ext lambda) {
  const Ext b = line.slope, residual = Ext{p.y} - line.intercept - b * p.x;
  const Ext x = p.x + lambda * b * residual / (1 + lambda * b * b);
  return (x + line.intercept + b * x) / 2;
}

struct WeightedMoments {
  Ext weight = 0, meanX = 0, meanY = 0, sxx = 0, syy = 0, sxy = 0;
  bool positive = true;  // every level positive
};

// Weighted means and sums about them, compensated in fixed blocks (the
// corrected two-pass algorithm, as PairedMomentsOf), the pair `skip` left out.
template <typename Weight>
WeightedMoments MomentsOf(std::span<const SlopePoint> pairs, Weight weight, std::size_t skip,
                          const ParallelFor& parallel) {
  const std::size_t n = pairs.size();
  const std::array<Ext, 4> first = BlockedSums<4>(
      n,
      [&](std::size_t i) {
        if (i == skip) return std::array<Ext, 4>{0, 0, 0, 0};
        const Ext w = weight(i);
        if (!(w > 0) || !std::isfinite(w)) return std::array<Ext, 4>{0, 0, 0, 1};
        return std::array<Ext, 4>{w, w * pairs[i].x, w * pairs[i].y, 0};
      },
      parallel);
  WeightedMoments m;
  if (first[3] != 0 || !(first[0] > 0)) {
    m.positive = false;
    return m;
  }
  const Ext total = first[0], meanX = first[1] / total, meanY = first[2] / total;
  const std::array<Ext, 5> second = BlockedSums<5>(
      n,
      [&](std::size_t i) {
        if (i == skip) return std::array<Ext, 5>{0, 0, 0, 0, 0};
        const Ext w = weight(i), dx = pairs[i].x - meanX, dy = pairs[i].y - meanY;
        return std::array<Ext, 5>{w * dx, w * dy, w * dx * dx, w * dy * dy, w * dx * dy};
      },
      parallel);
  m.weight = total;
  m.meanX = meanX + second[0] / total;
  m.meanY = meanY + second[1] / total;
  m.sxx = std::fmax(second[2] - second[0] * second[0] / total, Ext{0});
  m.syy = std::fmax(second[3] - second[1] * second[1] / total, Ext{0});
  m.sxy = second[4] - second[0] * second[1] / total;
  return m;
}

struct Fitted {
  WeightedDemingOutcome outcome = WeightedDemingOutcome::NoLine;
  Line line;
  WeightedMoments moments;  // of the last fit
  Line weightsFrom;         // the line whose levels weighted it
  int fits = 0;
};

bool Settled(const Line& now, const Line& before, Ext centre) {
  const Ext interceptSize = std::fabs(now.intercept) + std::fabs(now.slope * centre);
  return std::fabs(now.slope - before.slope) <= Tolerance * std::fabs(now.slope) &&
         std::fabs(now.intercept - before.intercept) <= Tolerance * interceptSize;
}

// The iteration, from the levels (x + y)/2 or from the line `start`.
Fitted Iterate(std::span<const SlopePoint> pairs, Ext lambda, std::size_t skip, const Line* start,
               const ParallelFor& parallel) {
  Fitted f;
  Line line = start ? *start : Line{};
  for (f.fits = 1; f.fits <= WeightedDemingMaxFits; ++f.fits) {
    const bool first = f.fits == 1 && !start;
    const WeightedMoments m = MomentsOf(
        pairs,
        [&](std::size_t i) {
          const Ext level = first ? (Ext{pairs[i].x} + pairs[i].y) / 2 : LevelOn(pairs[i], line, lambda);
          return level > 0 ? 1 / (level * level) : Ext{-1};
        },
        skip, parallel);
    if (!m.positive) {
      f.outcome = WeightedDemingOutcome::NonPositiveLevel;
      return f;
    }
    const std::optional<Ext> b = DemingSlopeOf(m.sxx, m.syy, m.sxy, lambda);
    if (!b) {
      f.outcome = WeightedDemingOutcome::NoLine;
      return f;
    }
    const Line next{*b, m.meanY - *b * m.meanX};
    const bool settled = (f.fits > 1 || start) && Settled(next, line, m.meanX);
    f.weightsFrom = line;
    line = next;
    f.moments = m;
    if (settled) {
      f.outcome = WeightedDemingOutcome::Converged;
      f.line = line;
      return f;
    }
  }
  f.fits = WeightedDemingMaxFits;
  f.outcome = WeightedDemingOutcome::NotConverged;
  return f;
}

}  // namespace

template <typename T>
WeightedDemingResult<T> WeightedDeming(std::span<const SlopePoint> pairs, T errorRatio, T alpha,
                                       const ParallelFor& parallel, bool lineOnly, PointScale points) {
  if (points.scaled()) {
    // The values in the same order: a scale's order is that of the values.
    PairedPoints values(pairs.size());
    for (std::size_t i = 0; i < pairs.size(); ++i)
      values[i] = {static_cast<double>(ValueOf<T>(pairs[i].x, points)),
                   static_cast<double>(ValueOf<T>(pairs[i].y, points))};
    return WeightedDeming<T>(std::span<const SlopePoint>(values), errorRatio, alpha, parallel, lineOnly);
  }
  ERRSCOPE_EXPECTS(errorRatio > 0);
  ERRSCOPE_EXPECTS(alpha > 0 && alpha < 1);
  WeightedDemingResult<T> result;
  const std::size_t n = pairs.size();
  if (n < 3) return result;
  const Ext lambda = errorRatio;
  const Fitted full = Iterate(pairs, lambda, None, nullptr, parallel);
  result.outcome = full.outcome;
  result.fits = full.fits;
  if (full.outcome != WeightedDemingOutcome::Converged) return result;
  const Line line = full.line;
  const WeightedMoments& m = full.moments;
  result.defined = true;
  result.slope = StoreAs<T>(line.slope);
  result.intercept = StoreAs<T>(line.intercept);
  result.line.slope = line.slope;
  result.line.intercept = line.intercept;
  result.line.centre = m.meanX;
  result.line.pairs = n;
  if (lineOnly) return result;

  if (n <= WeightedDemingRefitLimit) {
    // Each leave-one-out fit iterated from the full fit, on its own thread.
    result.refitted = true;
    std::vector<Line> shifts(n);
    std::vector<unsigned char> settled(n, 0);
    parallel.run(n, [&](std::size_t j) {
      const Fitted f = Iterate(pairs, lambda, j, &line, ParallelFor{});
      settled[j] = f.outcome == WeightedDemingOutcome::Converged;
      shifts[j] = {f.line.slope - line.slope, f.line.intercept - line.intercept};
    });
    SetJackknifeIntervals<T>(
        result,
        [&](std::size_t j, Ext& slopeShift, Ext& interceptShift) {
          slopeShift = shifts[j].slope;
          interceptShift = shifts[j].intercept;
          return settled[j] != 0;
        },
        alpha, parallel);
    return result;
  }
  // The weights of the full fit held: leaving out pair j changes the
  // weighted sums about the means by w·W/(W − w) times its own deviations'
  // products and the means by w/(W − w) times its deviations.
  SetJackknifeIntervals<T>(
      result,
      [&](std::size_t j, Ext& slopeShift, Ext& interceptShift) {
        const SlopePoint& p = pairs[j];
        const Ext level = LevelOn(p, full.weightsFrom, lambda);
        const Ext w = 1 / (level * level), rest = m.weight - w;
        if (!(rest > 0)) return false;
        const Ext dx = p.x - m.meanX, dy = p.y - m.meanY, scale = w * m.weight / rest;
        const std::optional<Ext> b = DemingSlopeOf(LeaveOut(m.sxx, scale * dx * dx), LeaveOut(m.syy, scale * dy * dy),
                                                   LeaveOut(m.sxy, scale * dx * dy), lambda);
        if (!b) return false;
        slopeShift = *b - line.slope;
        interceptShift = (m.meanY - w * dy / rest) - *b * (m.meanX - w * dx / rest) - line.intercept;
        return true;
      },
      alpha, parallel);
  return result;
}

template WeightedDemingResult<float> WeightedDeming<float>(std::span<const SlopePoint>, float, float,
                                                           const ParallelFor&, bool, PointScale);
template WeightedDemingResult<double> WeightedDeming<double>(std::span<const SlopePoint>, double, double,
                                                             const ParallelFor&, bool, PointScale);

}  // namespace errscope

#include "stats/repeated_measures_limits.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <boost/math/distributions/chi_squared.hpp>
#include <boost/math/distributions/normal.hpp>
#include <boost/math/distributions/students_t.hpp>

#include "core/arith.h"
#include "core/contract.h"
#include "stats/paired_moments.h"
#include "stats/parallel_sort.h"

namespace errscope {

namespace {

// What a subject contributes: its pairs, and the mean of each of its
// series (d, x, y) with the sum of squares about it.
struct SubjectSummary {
  Ext pairs = 0;
  Ext meanD = 0, squaresD = 0, meanX = 0, squaresX = 0, meanY = 0, squaresY = 0;
  auto key() const { return std::array<Ext, 7>{pairs, meanD, squaresD, meanX, squaresX, meanY, squaresY}; }
};

// The mean of value(i) over [begin, end) and the sum of squares about it,
// corrected by the deviations' own sum (two passes, compensated).
template <typename Value>
std::array<Ext, 2> MeanAndSquares(std::size_t begin, std::size_t end, Value value) {
  const Ext m = static_cast<Ext>(end - begin);
  CompensatedSum sum;
  for (std::size_t i = begin; i < end; ++i) sum.add(value(i));
  const Ext mean = sum.value() / m;
  CompensatedSum deviations, squares;
  for (std::size_t i = begin; i < end; ++i) {
    const Ext e = value(i) - mean;
    deviations.add(e);
    squares.add(e * e);
  }
  const Ext r = deviations.value();
  return {mean + r / m, std::fmax(squares.value() - r * r / m, Ext{0})};
}

template <typename T>
SubjectSummary Summarise(std::span<const SubjectPoint> g, std::size_t begin, std::size_t end, PointScale scale) {
  SubjectSummary s;
  s.pairs = static_cast<Ext>(end - begin);
  const auto d = MeanAndSquares(begin, end, [&](std::size_t i) {
    return Ext{DifferenceOf<T>(SlopePoint{g[i].x, g[i].y}, scale)};
  });
  const auto x = MeanAndSquares(begin, end, [&](std::size_t i) { return Ext{ValueOf<T>(g[i].x, scale)}; });
  const auto y = MeanAndSquares(begin, end, [&](std::size_t i) { return Ext{ValueOf<T>(g[i].y, scale)}; });
  s.meanD = d[0], s.squaresD = d[1], s.meanX = x[0], s.squaresX = x[1], s.meanY = y[0], s.squaresY = y[1];
  return s;
}

// The subjects' summaries, in the order of their values.
template <typename T>
std::vector<SubjectSummary> Summaries(std::span<const SubjectPoint> g, const ParallelFor& parallel, PointScale scale) {
  std::vector<std::size_t> starts;
  for (std::size_t i = 0; i < g.size(); ++i)
    if (i == 0 || g[i].subject != g[i - 1].subject) starts.push_back(i);
  starts.push_back(g.size());
  std::vector<SubjectSummary> s(starts.size() - 1);
  ForEachPart(parallel, s.size(), 4096, [&](std::size_t first, std::size_t last) {
    for (std::size_t k = first; k < last; ++k) s[k] = Summarise<T>(g, starts[k], starts[k + 1], scale);
  });
  ParallelSort(std::span<SubjectSummary>(s), [](const SubjectSummary& a, const SubjectSummary& b) {
    return a.key() < b.key();
  }, parallel);
  return s;
}

// A mean square c·S with ν degrees of freedom, a term of σ².
struct Component {
  Ext weighted;  // c·S
  Ext degrees;   // ν; 0 leaves the term out
};

// σ²'s bounds by the method of variance estimates recovery.
Interval<Ext> VarianceBounds(Ext variance, std::initializer_list<Component> terms, Ext tail) {
  Ext below = 0, above = 0;
  for (const Component& c : terms) {
    if (c.degrees <= 0) continue;
    const boost::math::chi_squared_distribution<Ext> chi(c.degrees);
    const Ext high = boost::math::quantile(boost::math::complement(chi, tail)), low = boost::math::quantile(chi, tail);
    const Ext l = c.weighted * (1 - c.degrees / high), u = c.weighted * (c.degrees / low - 1);
    below += l * l;
    above += u * u;
  }
  return {std::fmax(variance - std::sqrt(below), Ext{0}), variance + std::sqrt(above)};
}

struct Estimates {
  Ext bias = 0, biasSe2 = 0, between = 0, within = 0, withinX = 0, withinY = 0, variance = 0;
  Interval<Ext> varianceBounds;
};

Estimates Varying(const std::vector<SubjectSummary>& s, Ext pairs, Ext tail, const ParallelFor& parallel) {
  const std::size_t n = s.size();
  const Ext subjects = static_cast<Ext>(n);
  const auto first = BlockedSums<3>(n, [&](std::size_t k) {
    return std::array<Ext, 3>{s[k].pairs * s[k].meanD, s[k].squaresD, s[k].pairs * s[k].pairs};
  }, parallel);
  Estimates e;
  e.bias = first[0] / pairs;
  const auto second = BlockedSums<1>(n, [&](std::size_t k) {
    const Ext u = s[k].meanD - e.bias;
    return std::array<Ext, 1>{s[k].pairs * u * u};
  }, parallel);
  const Ext msb = second[0] / (subjects - 1), withinDf = pairs - subjects;
  const Ext msw = withinDf > 0 ? first[1] / withinDf : 0;
  const Ext m0 = (pairs * pairs - first[2]) / ((subjects - 1) * pairs);
  e.within = msw;
  e.between = (msb - msw) / m0;
  e.variance = msb / m0 + (1 - 1 / m0) * msw;
  e.biasSe2 = std::fmax(e.between, Ext{0}) * first[2] / (pairs * pairs) + msw / pairs;
  e.varianceBounds = VarianceBounds(e.variance, {{msb / m0, subjects - 1}, {(1 - 1 / m0) * msw, withinDf}}, tail);
  return e;
}

Estimates Fixed(const std::vector<SubjectSummary>& s, Ext pairs, Ext tail, const ParallelFor& parallel) {
  const std::size_t n = s.size();
  const Ext subjects = static_cast<Ext>(n);
  const auto first = BlockedSums<4>(n, [&](std::size_t k) {
    return std::array<Ext, 4>{s[k].meanD, s[k].squaresX, s[k].squaresY, 1 / s[k].pairs};
  }, parallel);
  Estimates e;
  const Ext mean = first[0] / subjects;
  const auto second = BlockedSums<2>(n, [&](std::size_t k) {
    const Ext u = s[k].meanD - mean;
    return std::array<Ext, 2>{u, u * u};
  }, parallel);
  e.bias = mean + second[0] / subjects;
  const Ext sd2 = std::fmax(second[1] - second[0] * second[0] / subjects, Ext{0}) / (subjects - 1);
  const Ext withinDf = pairs - subjects;
  e.withinX = withinDf > 0 ? first[1] / withinDf : 0;
  e.withinY = withinDf > 0 ? first[2] / withinDf : 0;
  const Ext harmonic = subjects / first[3], share = 1 - 1 / harmonic;
  e.within = e.withinX + e.withinY;
  e.between = sd2 - e.within / harmonic;
  e.variance = sd2 + share * e.within;
  e.biasSe2 = sd2 / subjects;
  e.varianceBounds =
      VarianceBounds(e.variance, {{sd2, subjects - 1}, {share * e.withinX, withinDf}, {share * e.withinY, withinDf}},
                     tail);
  return e;
}

}  // namespace

template <typename T>
SubjectPoints GroupedBySubject(std::span<const T> standard, std::span<const T> tested,
                               std::span<const std::uint32_t> subject, const ParallelFor& parallel) {
  ERRSCOPE_EXPECTS(standard.size() == tested.size() && subject.size() == standard.size());
  SubjectPoints points(standard.size());
  ForEachPart(parallel, points.size(), std::size_t{1} << 16, [&](std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i)
      points[i] = {subject[i], static_cast<double>(standard[i]) + 0.0, static_cast<double>(tested[i]) + 0.0};
  });
  ParallelSort(std::span<SubjectPoint>(points), [](const SubjectPoint& a, const SubjectPoint& b) {
    if (a.subject != b.subject) return a.subject < b.subject;
    return a.x < b.x || (a.x == b.x && a.y < b.y);
  }, parallel);
  return points;
}

template <typename T>
RepeatedMeasuresResult<T> RepeatedMeasuresLimits(std::span<const SubjectPoint> grouped, ReplicateModel model, T alpha,
                                                 const ParallelFor& parallel, PointScale scale) {
  ERRSCOPE_EXPECTS(alpha > 0 && alpha < 1);
  RepeatedMeasuresResult<T> result;
  const std::vector<SubjectSummary> s = Summaries<T>(grouped, parallel, scale);
  result.subjects = s.size();
  result.pairs = grouped.size();
  if (s.size() < 2) return result;
  const Ext tail = Ext{alpha} / 2, pairs = static_cast<Ext>(grouped.size());
  const Estimates e =
      model == ReplicateModel::Varying ? Varying(s, pairs, tail, parallel) : Fixed(s, pairs, tail, parallel);
  const Ext z = boost::math::quantile(boost::math::complement(boost::math::normal_distribution<Ext>(), tail));
  const Ext t = boost::math::quantile(
      boost::math::complement(boost::math::students_t_distribution<Ext>(static_cast<Ext>(s.size() - 1)), tail));
  const Ext sd = std::sqrt(e.variance), biasHalf = t * std::sqrt(e.biasSe2);
  const Ext sdLow = std::sqrt(e.varianceBounds.lower), sdHigh = std::sqrt(e.varianceBounds.upper);
  const Ext lower = e.bias - z * sd, upper = e.bias + z * sd;
  // The MOVER bounds: the bias's and σ's distances below and above their
  // estimates, combined as independent.
  const auto distance = [&](Ext sdPart) { return std::hypot(biasHalf, z * sdPart); };
  result.defined = true;
  result.bias = StoreAs<T>(e.bias);
  result.biasInterval = {StoreAs<T>(e.bias - biasHalf), StoreAs<T>(e.bias + biasHalf)};
  result.betweenVariance = StoreAs<T>(e.between);
  result.withinDefined = grouped.size() > s.size();
  result.withinVariance = StoreAs<T>(e.within);
  result.standardWithinVariance = StoreAs<T>(e.withinX);
  result.testedWithinVariance = StoreAs<T>(e.withinY);
  result.standardDeviation = StoreAs<T>(sd);
  result.z = StoreAs<T>(z);
  result.lower = StoreAs<T>(lower);
  result.upper = StoreAs<T>(upper);
  result.lowerInterval = {StoreAs<T>(lower - distance(sdHigh - sd)), StoreAs<T>(lower + distance(sd - sdLow))};
  result.upperInterval = {StoreAs<T>(upper - distance(sd - sdLow)), StoreAs<T>(upper + distance(sdHigh - sd))};
  return result;
}

template SubjectPoints GroupedBySubject<float>(std::span<const float>, std::span<const float>,
                                               std::span<const std::uint32_t>, const ParallelFor&);
template SubjectPoints GroupedBySubject<double>(std::span<const double>, std::span<const double>,
                                                std::span<const std::uint32_t>, const ParallelFor&);
template RepeatedMeasuresResult<float> RepeatedMeasuresLimits<float>(std::span<const SubjectPoint>, ReplicateModel,
                                                                     float, const ParallelFor&, PointScale);
template RepeatedMeasuresResult<double> RepeatedMeasuresLimits<double>(std::span<const SubjectPoint>, ReplicateModel,
                                                                       double, const ParallelFor&, PointScale);

}  // namespace errscope

// The agreement measures as one block: every member the same bits whatever
// the order of the rows and the number of threads, on files with heavy ties
// (few levels of the standard, many identical pairs, points exactly on the
// line and at the same position along it), on every scale of the limits,
// against either level, and with subjects numbered as a reader numbers them,
// in the order they first appear (so that a permutation renumbers them).
#include "analysis/agreement.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <numeric>
#include <random>
#include <vector>

#include "core/thread_pool.h"
#include "support/agreement_data.h"

namespace errscope {
namespace {

using namespace errscope::testing;

// Every member of the block, as bits.
std::vector<std::uint64_t> Members(const AgreementResult& a) {
  std::vector<std::uint64_t> bits;
  const auto add = [&](double v) { bits.push_back(std::bit_cast<std::uint64_t>(v)); };
  const auto bounds = [&](const Interval<double>& b) { add(b.lower), add(b.upper); };
  const auto& p = a.proportionalBias;
  add(p.defined), add(p.slope), add(p.intercept), bounds(p.slopeInterval), bounds(p.interceptInterval);
  add(p.pValue), add(p.significant);
  const auto& h = a.heteroscedasticity;
  add(h.defined), add(h.tau), add(h.pValue), add(h.significant);
  const auto& l = a.limits;
  add(l.defined), add(l.bias), add(l.standardDeviation), add(l.z), add(l.lower), add(l.upper);
  bounds(l.lowerExact), bounds(l.upperExact), bounds(l.lowerApproximate), bounds(l.upperApproximate);
  const auto& c = a.concordance;
  add(c.defined), add(c.rho), add(c.factorsDefined), add(c.pearson), add(c.accuracy), add(c.intervalDefined);
  bounds(c.interval);
  const auto& d = a.deming;
  add(d.defined), add(d.slope), add(d.intercept), add(d.intervalsDefined), bounds(d.slopeInterval);
  bounds(d.interceptInterval);
  const auto& b = a.passingBablok;
  add(b.defined), add(b.slope), add(b.intercept), add(b.intervalsDefined), bounds(b.slopeInterval);
  bounds(b.interceptInterval), add(static_cast<double>(b.slopes)), add(b.cusumStatistic), add(b.cusumCritical);
  add(b.cusumPValue), add(b.linear);
  const auto& w = a.weightedDeming;
  add(static_cast<double>(a.demingWeighting)), add(w.fits), add(w.converged), add(w.nonPositiveLevel), add(w.refitted);
  const auto optional = [&](const std::optional<Interval<double>>& i) {
    add(i.has_value());
    if (i) bounds(*i);
  };
  for (const double level : a.decisionLevels.levels) add(level);
  for (const auto* biases : {&a.decisionLevels.leastSquares, &a.decisionLevels.deming, &a.decisionLevels.passingBablok}) {
    add(biases->defined), add(biases->intervalsDefined);
    for (const double v : biases->bias) add(v);
    for (const auto& i : biases->intervals) optional(i);
  }
  const auto& s = a.bootstrap;
  add(s.done), add(static_cast<double>(s.resamples)), add(static_cast<double>(s.jackknifeSamples));
  for (const auto* i : {&s.passingBablokSlope, &s.passingBablokIntercept, &s.demingSlope, &s.demingIntercept,
                        &s.concordance})
    optional(*i);
  for (const auto* list : {&s.leastSquaresBias, &s.demingBias})
    for (const auto& i : *list) optional(i);
  add(static_cast<double>(l.pairs)), add(static_cast<double>(l.leftOut));
  const auto& v = a.limitsByLevel;
  for (const auto* line : {&v.bias, &v.standardDeviation, &v.lower, &v.upper}) add(line->intercept), add(line->slope);
  add(v.defined), add(v.z);
  const auto& n = a.nonparametricLimits;
  add(n.defined), add(static_cast<double>(n.pairs)), add(static_cast<double>(n.pairsToBound));
  for (const auto* q : {&n.lower, &n.upper}) add(q->value), add(q->intervalDefined), bounds(q->interval), add(q->coverage);
  add(n.normalLimitsSupported.value_or(false)), add(n.normalLimitsSupported.has_value());
  add(a.repeatedMeasures.has_value());
  if (const auto& r = a.repeatedMeasures) {
    add(r->defined), add(static_cast<double>(r->subjects)), add(static_cast<double>(r->pairs)), add(r->bias);
    bounds(r->biasInterval), add(r->betweenVariance), add(r->withinDefined), add(r->withinVariance);
    add(r->standardWithinVariance), add(r->testedWithinVariance), add(r->standardDeviation), add(r->z);
    add(r->lower), add(r->upper), bounds(r->lowerInterval), bounds(r->upperInterval);
  }
  return bits;
}

// Every measure, the decision levels and (by default) a small bootstrap
// included, with the Deming regression weighted or not.
RegressionOptions Regressions(DemingWeighting deming, std::size_t resamples = 12) {
  RegressionOptions r;
  r.decisionLevels = {0, 12, 13.5, 40};
  r.bootstrapResamples = resamples;
  r.bootstrapSeed = 20270101;
  r.deming = deming;
  return r;
}

template <typename T>
std::vector<std::uint64_t> Measure(const std::vector<T>& standard, const std::vector<T>& tested,
                                   const ParallelFor& parallel = {}, const RegressionOptions& regressions = {},
                                   const LimitsChoices& limits = {}) {
  AnalysisResult result;
  result.observations = standard.size();
  result.twoSidedLevel = 0.05;
  MeasureAgreement<T>(result, standard, tested, DefaultDemingRatio, parallel, AgreementScope::All, regressions,
                      limits);
  return Members(*result.agreement);
}

// Subject labels numbered from 0 in the order they first appear.
std::vector<std::uint32_t> FirstSeen(const std::vector<int>& labels) {
  std::vector<int> seen;
  std::vector<std::uint32_t> numbers;
  for (const int label : labels) {
    const auto at = std::find(seen.begin(), seen.end(), label);
    if (at == seen.end()) seen.push_back(label);
    numbers.push_back(static_cast<std::uint32_t>(std::find(seen.begin(), seen.end(), label) - seen.begin()));
  }
  return numbers;
}

// The choices of the limits the tests run: each scale, each level, each
// replicate model; subjects given by `subjects` (numbered by FirstSeen).
struct LimitsCase {
  DifferenceScale scale;
  DifferenceReference against;
  ReplicateModel replicates;
};
const LimitsCase LimitsCases[] = {{DifferenceScale::Absolute, DifferenceReference::Standard, ReplicateModel::Varying},
                                  {DifferenceScale::Percent, DifferenceReference::Mean, ReplicateModel::Fixed},
                                  {DifferenceScale::Ratio, DifferenceReference::Standard, ReplicateModel::Fixed},
                                  {DifferenceScale::Percent, DifferenceReference::Standard, ReplicateModel::Varying}};

// A subject label for row i: a few subjects of many pairs, some of one.
int SubjectLabel(std::size_t i) { return i % 11 == 3 ? 1000 + static_cast<int>(i) : static_cast<int>(i % 7) * 13; }

struct Pairs {
  std::vector<double> standard, tested;
  int decimals = 1;  // as they would be written
};

// Files with heavy ties: standards of 6 levels and tested values on a grid
// of halves (duplicated pairs, slopes of exactly −1, 0 and 1); every point
// on a line of slope 1/2 but two; tested values a unit off the standards;
// and the shipped trees data.
std::vector<Pairs> TiedFiles() {
  std::vector<Pairs> files;
  std::mt19937 random(2027);
  Pairs grid;
  for (int i = 0; i < 240; ++i) {
    const double x = 10 + static_cast<double>(random() % 6);
    grid.standard.push_back(x);
    grid.tested.push_back(x + 0.5 * static_cast<double>(static_cast<int>(random() % 7) - 3));
  }
  files.push_back(grid);
  Pairs line;
  for (int i = 0; i < 61; ++i) {
    const double x = static_cast<double>(i % 20);
    line.standard.push_back(x);
    line.tested.push_back(3 + 0.5 * x + (i == 7 ? 1 : i == 40 ? -1 : 0));
  }
  files.push_back(line);
  // Slope exactly 1 on a grid: many points at the same position x + y,
  // on both sides of the line (taken in the rows' order, H ranged over
  // 1.27 to 1.56 for shuffles of this file, across the .05 verdict).
  Pairs steps;
  std::mt19937 stepRandom(2027);
  for (int i = 0; i < 240; ++i) {
    const double x = static_cast<double>(stepRandom() % 10);
    steps.standard.push_back(x);
    steps.tested.push_back(x + static_cast<double>(static_cast<int>(stepRandom() % 3) - 1));
  }
  steps.decimals = 0;
  files.push_back(steps);
  files.push_back({TreesVolume, TreesPredicted, 1});
  // Two decimals: standards on a grid of 0.05, tested values mostly on
  // x + y = 30.35 (slopes of exactly −1, which the binary values break).
  Pairs hundredths;
  std::mt19937 hundredthsRandom(5);
  for (int i = 0; i < 150; ++i) {
    const int a = static_cast<int>(hundredthsRandom() % 12), b = static_cast<int>(hundredthsRandom() % 4);
    hundredths.standard.push_back(std::strtod(("10." + std::to_string(10 + 5 * a)).c_str(), nullptr));
    hundredths.tested.push_back(std::strtod(("20." + std::to_string(25 - 5 * a / 3 + b)).c_str(), nullptr));
  }
  hundredths.decimals = 2;
  files.push_back(hundredths);
  return files;
}

// The orders of a file's rows the tests run: reversed, by the tested value
// falling, and shuffled.
std::vector<std::vector<std::size_t>> Orders(const std::vector<double>& tested) {
  std::vector<std::vector<std::size_t>> orders;
  std::vector<std::size_t> order(tested.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::mt19937 random(7);
  for (int permutation = 0; permutation < 6; ++permutation) {
    if (permutation == 0)
      std::reverse(order.begin(), order.end());
    else if (permutation == 1)
      std::stable_sort(order.begin(), order.end(), [&](std::size_t i, std::size_t j) { return tested[i] > tested[j]; });
    else
      std::shuffle(order.begin(), order.end(), random);
    orders.push_back(order);
  }
  return orders;
}

// The same on the decimals written of values read from text (the doubles
// nearest them, `decimals` places at most), the values in T as read.
template <typename T>
std::vector<std::uint64_t> MeasureDecimals(const std::vector<double>& standard, const std::vector<double>& tested,
                                           int decimals, const ParallelFor& parallel = {},
                                           const RegressionOptions& regressions = {},
                                           const LimitsChoices& limits = {}) {
  AnalysisResult result;
  result.observations = standard.size();
  result.twoSidedLevel = 0.05;
  MeasureAgreement<T>(result, As<T>(standard), As<T>(tested), DefaultDemingRatio, parallel, AgreementScope::All,
                      regressions, limits, DecimalPairs{standard, tested, decimals});
  return Members(*result.agreement);
}

template <typename T>
class AgreementBlockTest : public ::testing::Test {};
TYPED_TEST_SUITE(AgreementBlockTest, ValueTypes, ValueTypeNames);

TYPED_TEST(AgreementBlockTest, SameBitsForEveryOrderOfTheRows) {
  using T = TypeParam;
  for (const Pairs& file : TiedFiles())
    for (const DemingWeighting deming : {DemingWeighting::Unweighted, DemingWeighting::Weighted}) {
    SCOPED_TRACE(file.standard.size());
    SCOPED_TRACE(DemingWeightingName(deming));
    const RegressionOptions regressions = Regressions(deming);
    const std::vector<T> x = As<T>(file.standard), y = As<T>(file.tested);
    const std::vector<std::uint64_t> expected = Measure<T>(x, y, {}, regressions);
    for (const std::vector<std::size_t>& order : Orders(file.tested)) {
      std::vector<T> px, py;
      for (const std::size_t i : order) px.push_back(x[i]), py.push_back(y[i]);
      EXPECT_EQ(Measure<T>(px, py, {}, regressions), expected);
    }
    }
}

// Every limit on every scale and level, and by subject, the same bits for
// every order of the rows, the subjects renumbered as they first appear.
TYPED_TEST(AgreementBlockTest, EveryLimitTheSameBitsForEveryOrderOfTheRows) {
  using T = TypeParam;
  for (const Pairs& file : TiedFiles()) {
    SCOPED_TRACE(file.standard.size());
    const std::vector<T> x = As<T>(file.standard), y = As<T>(file.tested);
    std::vector<int> labels;
    for (std::size_t i = 0; i < x.size(); ++i) labels.push_back(SubjectLabel(i));
    for (const LimitsCase& c : LimitsCases) {
      SCOPED_TRACE(static_cast<int>(c.scale) * 100 + static_cast<int>(c.against) * 10 + static_cast<int>(c.replicates));
      const std::vector<std::uint32_t> subjects = FirstSeen(labels);
      const std::vector<std::uint64_t> expected =
          Measure<T>(x, y, {}, {}, {c.scale, c.against, c.replicates, subjects});
      std::vector<std::size_t> order(x.size());
      std::iota(order.begin(), order.end(), std::size_t{0});
      std::mt19937 random(17);
      for (int permutation = 0; permutation < 4; ++permutation) {
        SCOPED_TRACE(permutation);
        if (permutation == 0)
          std::reverse(order.begin(), order.end());
        else
          std::shuffle(order.begin(), order.end(), random);
        std::vector<T> px, py;
        std::vector<int> pl;
        for (const std::size_t i : order) px.push_back(x[i]), py.push_back(y[i]), pl.push_back(labels[i]);
        const std::vector<std::uint32_t> renumbered = FirstSeen(pl);
        EXPECT_EQ(Measure<T>(px, py, {}, {}, {c.scale, c.against, c.replicates, renumbered}), expected);
      }
    }
  }
}

// On the decimals written, every member (the limits on every scale and
// level and by subject, weighted Deming, the decision levels, the
// bootstrap), at the file's own scale and at three decimals (the same bits:
// no result depends on the scale), for every order of the rows.
TYPED_TEST(AgreementBlockTest, SameBitsForEveryOrderOfTheRowsOnTheDecimals) {
  using T = TypeParam;
  const RegressionOptions regressions = Regressions(DemingWeighting::Weighted);
  for (const Pairs& file : TiedFiles()) {
    SCOPED_TRACE(file.standard.size());
    std::vector<int> labels;
    for (std::size_t i = 0; i < file.standard.size(); ++i) labels.push_back(SubjectLabel(i));
    for (const LimitsCase& c : LimitsCases) {
      SCOPED_TRACE(static_cast<int>(c.scale) * 100 + static_cast<int>(c.against) * 10 + static_cast<int>(c.replicates));
      const std::vector<std::uint32_t> subjects = FirstSeen(labels);
      const LimitsChoices limits{c.scale, c.against, c.replicates, subjects};
      const std::vector<std::uint64_t> expected =
          MeasureDecimals<T>(file.standard, file.tested, file.decimals, {}, regressions, limits);
      EXPECT_EQ(MeasureDecimals<T>(file.standard, file.tested, 3, {}, regressions, limits), expected);
      for (const std::vector<std::size_t>& order : Orders(file.tested)) {
        std::vector<double> px, py;
        std::vector<int> pl;
        for (const std::size_t i : order)
          px.push_back(file.standard[i]), py.push_back(file.tested[i]), pl.push_back(labels[i]);
        const std::vector<std::uint32_t> renumbered = FirstSeen(pl);
        EXPECT_EQ(MeasureDecimals<T>(px, py, file.decimals, {}, regressions,
                                     {c.scale, c.against, c.replicates, renumbered}),
                  expected);
      }
    }
  }
}

// The block on the pool gives the bits of one thread (the kernels' parts
// are fixed by the data).
TYPED_TEST(AgreementBlockTest, SameBitsOnAnyNumberOfThreads) {
  using T = TypeParam;
  std::mt19937_64 random(11);
  std::vector<T> x, y;
  std::vector<double> dx, dy;  // the doubles nearest the decimals, one place
  for (int i = 0; i < 150000; ++i) {
    const double v = 10 + static_cast<double>(random() % 9000) / 10;
    dx.push_back(v);
    dy.push_back(std::round((1.02 * v + static_cast<double>(random() % 41) - 20) * 10) / 10);
    x.push_back(T(dx.back()));
    y.push_back(T(dy.back()));
  }
  // Linnet's weights held in the jackknife at this size; no bootstrap (the
  // command line's thread test runs it).
  const RegressionOptions regressions = Regressions(DemingWeighting::Weighted, 0);
  const std::vector<std::uint64_t> expected = Measure<T>(x, y, {}, regressions);
  for (const unsigned threads : {2u, 3u, 7u}) {
    ThreadPool pool(threads);
    EXPECT_EQ(Measure<T>(x, y, pool.executor(), regressions), expected) << threads << " threads";
  }
  std::vector<std::uint32_t> subjects;
  for (std::size_t i = 0; i < x.size(); ++i) subjects.push_back(static_cast<std::uint32_t>(i % 50021));
  for (const LimitsCase& c : LimitsCases) {
    const LimitsChoices limits{c.scale, c.against, c.replicates, subjects};
    const std::vector<std::uint64_t> oneThread = Measure<T>(x, y, {}, {}, limits);
    const std::vector<std::uint64_t> decimals = MeasureDecimals<T>(dx, dy, 1, {}, {}, limits);
    for (const unsigned threads : {1u, 2u, 3u, 7u, 15u}) {
      ThreadPool pool(threads);
      EXPECT_EQ(Measure<T>(x, y, pool.executor(), {}, limits), oneThread) << threads << " threads";
      EXPECT_EQ(MeasureDecimals<T>(dx, dy, 1, pool.executor(), {}, limits), decimals)
          << threads << " threads, on the decimals";
    }
  }
}

}  // namespace
}  // namespace errscope

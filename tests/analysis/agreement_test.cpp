// The agreement measures as one block: every member the same bits whatever
// the order of the rows and the number of threads, on files with heavy ties
// (few levels of the standard, many identical pairs, points exactly on the
// line and at the same position along it).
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
  return bits;
}

template <typename T>
std::vector<std::uint64_t> Measure(const std::vector<T>& standard, const std::vector<T>& tested,
                                   const ParallelFor& parallel = {}) {
  AnalysisResult result;
  result.observations = standard.size();
  result.twoSidedLevel = 0.05;
  MeasureAgreement<T>(result, standard, tested, DefaultDemingRatio, parallel);
  return Members(*result.agreement);
}

// The same on the decimals written of values read from text (the doubles
// nearest them, `decimals` places at most), the values in T as read.
template <typename T>
std::vector<std::uint64_t> MeasureDecimals(const std::vector<double>& standard, const std::vector<double>& tested,
                                           int decimals, const ParallelFor& parallel = {}) {
  AnalysisResult result;
  result.observations = standard.size();
  result.twoSidedLevel = 0.05;
  MeasureAgreement<T>(result, As<T>(standard), As<T>(tested), DefaultDemingRatio, parallel, AgreementScope::All,
                      DecimalPairs{standard, tested, decimals});
  return Members(*result.agreement);
}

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

template <typename T>
class AgreementBlockTest : public ::testing::Test {};
TYPED_TEST_SUITE(AgreementBlockTest, ValueTypes, ValueTypeNames);

TYPED_TEST(AgreementBlockTest, SameBitsForEveryOrderOfTheRows) {
  using T = TypeParam;
  for (const Pairs& file : TiedFiles()) {
    SCOPED_TRACE(file.standard.size());
    const std::vector<T> x = As<T>(file.standard), y = As<T>(file.tested);
    const std::vector<std::uint64_t> expected = Measure<T>(x, y);
    for (const std::vector<std::size_t>& order : Orders(file.tested)) {
      std::vector<T> px, py;
      for (const std::size_t i : order) px.push_back(x[i]), py.push_back(y[i]);
      EXPECT_EQ(Measure<T>(px, py), expected);
    }
  }
}

// On the decimals written, at the file's own scale and at three decimals
// (the same bits: no result depends on the scale).
TYPED_TEST(AgreementBlockTest, SameBitsForEveryOrderOfTheRowsOnTheDecimals) {
  using T = TypeParam;
  for (const Pairs& file : TiedFiles()) {
    SCOPED_TRACE(file.standard.size());
    const std::vector<std::uint64_t> expected = MeasureDecimals<T>(file.standard, file.tested, file.decimals);
    EXPECT_EQ(MeasureDecimals<T>(file.standard, file.tested, 3), expected);
    for (const std::vector<std::size_t>& order : Orders(file.tested)) {
      std::vector<double> px, py;
      for (const std::size_t i : order) px.push_back(file.standard[i]), py.push_back(file.tested[i]);
      EXPECT_EQ(MeasureDecimals<T>(px, py, file.decimals), expected);
    }
  }
}

// The block on the pool gives the bits of one thread (the kernels' parts
// are fixed by the data).
TYPED_TEST(AgreementBlockTest, SameBitsOnAnyNumberOfThreads) {
  using T = TypeParam;
  std::mt19937_64 random(11);
  std::vector<T> x, y;
  for (int i = 0; i < 150000; ++i) {
    const double v = 10 + static_cast<double>(random() % 9000) / 10;
    x.push_back(T(v));
    y.push_back(T(std::round((1.02 * v + static_cast<double>(random() % 41) - 20) * 10) / 10));
  }
  const std::vector<std::uint64_t> expected = Measure<T>(x, y);
  const std::vector<double> dx(x.begin(), x.end()), dy(y.begin(), y.end());
  const std::vector<std::uint64_t> decimals = MeasureDecimals<T>(dx, dy, 1);
  for (const unsigned threads : {2u, 3u, 7u}) {
    ThreadPool pool(threads);
    EXPECT_EQ(Measure<T>(x, y, pool.executor()), expected) << threads << " threads";
    EXPECT_EQ(MeasureDecimals<T>(dx, dy, 1, pool.executor()), decimals) << threads << " threads, on the decimals";
  }
}

}  // namespace
}  // namespace errscope

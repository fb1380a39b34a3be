// The regressions' measures beyond their lines against independent
// computations of their published definitions, run once by
// tools/fixtures/regression_references.py: exact rationals for least
// squares and Passing–Bablok (every slope listed), 60 digits for Deming and
// Linnet's weighted Deming (each jackknife fit iterated afresh) and for the
// BCa interval of the concordance over the same Philox resamples (the
// generator written again in Python), Student quantiles from R's qt.  The
// file: one decimal, ties in x, an identical pair, a slope of −1, and the
// same file moved by 1000.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "stats/bootstrap.h"
#include "stats/concordance.h"
#include "stats/decision_level_bias.h"
#include "stats/paired_points.h"
#include "stats/philox_generator.h"
#include "stats/weighted_deming.h"

namespace errscope {
namespace {

const std::vector<double> FileX = {2.0, 3.0, 3.5, 3.5, 5.1, 6.0, 7.2, 8.8, 9.0, 10.4, 12.0, 12.0, 15.3, 15.3};
const std::vector<double> FileY = {2.5, 1.5, 3.6, 3.9, 5.0, 6.6, 7.1, 9.4, 9.3, 10.9, 12.8, 12.5, 16.0, 16.0};
const std::vector<double> FileLevels = {0.0, 5.0, 10.5};

std::vector<double> Moved(const std::vector<double>& v, double offset) {
  std::vector<double> out;
  for (const double x : v) out.push_back(x + offset);
  return out;
}

struct LevelRow {
  double bias, lower, upper;
};

struct OffsetCase {
  double offset;
  LevelRow leastSquares[3], deming[3], passingBablok[3];  // Passing–Bablok: bias only
  double weightedSlope, weightedIntercept, weightedSlopeSe, weightedInterceptSe;
  LevelRow weighted[3];
};

const OffsetCase Cases[] = {
    {0.0,
     {{-0.28830539107731024, -0.9229974355486227, 0.34638665339400215},
      {0.06696761843119295, -0.3002918958379859, 0.4342271327003718},
      {0.45776792889054646, 0.11495730728994745, 0.8005785504911455}},
     {{-0.3373626582651832, -1.3956435618379317, 0.7209182453075654},
      {0.0482729392464244, -0.5481312471977012, 0.64467712569055},
      {0.47247209650919275, 0.3158178397623148, 0.6291263532560707}},
     {{-0.07796610169491491, 0, 0}, {0.17627118644067793, 0, 0}, {0.4559322033898301, 0, 0}},
     1.1336770122111295, -0.7031523684872707, 0.15994989267277548, 1.2885412171308697,
     {{-0.7031523684872707, -3.5106425039270355, 2.104337766952494},
      {-0.03476730743162273, -1.1217072408665651, 1.0521726260033195},
      {0.70045625972959, -0.20768608706954175, 1.6085986065287217}}},
    {1000.0,
     {{-0.28830539107732644, -0.9229974355486411, 0.3463866533939882},
      {0.06696761843118712, -0.3002918958379925, 0.4342271327003667},
      {0.457767928890552, 0.11495730728995193, 0.8005785504911521}},
     {{-0.3373626582651998, -1.3956435618379495, 0.7209182453075498},
      {0.04827293924641843, -0.5481312471977088, 0.6446771256905457},
      {0.47247209650919847, 0.3158178397623316, 0.6291263532560654}},
     {{-0.07796610169489995, 0, 0}, {0.1762711864407039, 0, 0}, {0.4559322033898681, 0, 0}},
     1.077319236519051, -77.65814937823149, 0.04344936767611388, 43.933440248449756,
     {{-0.338912859180552, -1.4033111818856496, 0.7254854635245457},
      {0.047683323414702695, -0.5511741691638637, 0.6465408159932692},
      {0.4729391242694828, 0.3165961229824194, 0.6292821255565463}}},
};

// Within a few units in the last place of the largest magnitude in play:
// the reference is correct to 60 digits, the kernel carries 64 bits.
void ExpectClose(double actual, double expected, double scale) {
  EXPECT_NEAR(actual, expected, 8e-16 * (std::fabs(expected) + scale)) << "expected " << expected;
}

void ExpectLevels(const LevelBiases<double>& b, const LevelRow (&rows)[3], double scale, bool intervals = true) {
  ASSERT_TRUE(b.defined);
  ASSERT_EQ(b.bias.size(), 3u);
  ASSERT_EQ(b.intervalsDefined, intervals);
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    ExpectClose(b.bias[k], rows[k].bias, scale);
    if (!intervals) continue;
    ExpectClose(b.intervals[k].lower, rows[k].lower, scale);
    ExpectClose(b.intervals[k].upper, rows[k].upper, scale);
  }
}

TEST(DecisionLevelBias, EachRegressionAgainstItsDefinition) {
  for (const OffsetCase& c : Cases) {
    SCOPED_TRACE(c.offset);
    const PairedPoints pairs = SortedPairs<double>(Moved(FileX, c.offset), Moved(FileY, c.offset));
    const std::vector<double> levels = Moved(FileLevels, c.offset);
    // The bias is a difference of values near the offset: its last place is theirs.
    const double scale = c.offset;
    ExpectLevels(LeastSquaresBiasAt<double>(pairs, levels, 0.05), c.leastSquares, scale);
    ExpectLevels(DemingBiasAt<double>(DemingRegression<double>(pairs, 1.0, 0.05), levels), c.deming, scale);
    // Passing–Bablok's exact slope and median intercept, rounded once: the
    // bits of the exact rational.
    const LevelBiases<double> pb = PassingBablokBiasAt<double>(PassingBablok<double>(pairs, 0.05), levels);
    ASSERT_TRUE(pb.defined);
    EXPECT_FALSE(pb.intervalsDefined);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(pb.bias[k], c.passingBablok[k].bias) << k;
  }
}

TEST(DecisionLevelBias, NotDefinedWithoutALine) {
  const PairedPoints equal = SortedPairs<double>(std::vector<double>{4, 4, 4, 4}, std::vector<double>{1, 2, 3, 4});
  const std::vector<double> levels = {4};
  EXPECT_FALSE(LeastSquaresBiasAt<double>(equal, levels, 0.05).defined);
  EXPECT_FALSE(PassingBablokBiasAt<double>(PassingBablok<double>(equal, 0.05), levels).defined);
  const PairedPoints two = SortedPairs<double>(std::vector<double>{1, 2}, std::vector<double>{1, 2});
  EXPECT_FALSE(DemingBiasAt<double>(DemingRegression<double>(two, 1.0, 0.05), levels).defined);
}

TEST(WeightedDeming, LinnetsIterationAndItsRefittedJackknife) {
  for (const OffsetCase& c : Cases) {
    SCOPED_TRACE(c.offset);
    const PairedPoints pairs = SortedPairs<double>(Moved(FileX, c.offset), Moved(FileY, c.offset));
    const WeightedDemingResult<double> w = WeightedDeming<double>(pairs, 1.0, 0.05);
    ASSERT_EQ(w.outcome, WeightedDemingOutcome::Converged);
    EXPECT_LT(w.fits, 20);
    EXPECT_TRUE(w.refitted);
    ASSERT_TRUE(w.intervalsDefined);
    EXPECT_NEAR(w.slope, c.weightedSlope, 4e-15 * c.weightedSlope);
    ExpectClose(w.intercept, c.weightedIntercept, 1 + c.offset * c.weightedSlope);
    // The jackknife's standard errors: differences of the refits, each
    // settled to 2^-56 of its size.
    EXPECT_NEAR(w.slopeStandardError, c.weightedSlopeSe, 1e-11 * c.weightedSlopeSe);
    EXPECT_NEAR(w.interceptStandardError, c.weightedInterceptSe, 1e-11 * c.weightedInterceptSe);
    const LevelBiases<double> b = DemingBiasAt<double>(w, Moved(FileLevels, c.offset));
    ASSERT_TRUE(b.defined && b.intervalsDefined);
    for (int k = 0; k < 3; ++k) {
      SCOPED_TRACE(k);
      EXPECT_NEAR(b.bias[k], c.weighted[k].bias, 1e-12 * (1 + c.offset));
      EXPECT_NEAR(b.intervals[k].lower, c.weighted[k].lower, 1e-11 * (1 + c.offset));
      EXPECT_NEAR(b.intervals[k].upper, c.weighted[k].upper, 1e-11 * (1 + c.offset));
    }
  }
}

TEST(WeightedDeming, ALevelThatIsNotPositiveLeavesItUndefined) {
  const PairedPoints pairs =
      SortedPairs<double>(std::vector<double>{-3, 1, 2, 4, 5}, std::vector<double>{-2.5, 1.2, 2.1, 3.8, 5.3});
  const WeightedDemingResult<double> w = WeightedDeming<double>(pairs, 1.0, 0.05);
  EXPECT_EQ(w.outcome, WeightedDemingOutcome::NonPositiveLevel);
  EXPECT_FALSE(w.defined);
  EXPECT_FALSE(w.intervalsDefined);
}

// Beyond the refit limit the jackknife holds the weights: each estimate one
// weighted fit of the others, which for proportional errors lies close to
// the refitted estimate (checked on the pairs just within the limit).
TEST(WeightedDeming, HeldWeightsNearTheRefitsAtTheLimit) {
  std::vector<double> x, y;
  for (std::size_t i = 0; i < WeightedDemingRefitLimit; ++i) {
    const double v = 10 + static_cast<double>(i % 97) * 3.7;
    x.push_back(v);
    y.push_back(1.03 * v * (1 + 0.02 * std::sin(static_cast<double>(i) * 1.3)) + 0.4);
  }
  const PairedPoints within = SortedPairs<double>(x, y);
  const WeightedDemingResult<double> refitted = WeightedDeming<double>(within, 1.0, 0.05);
  x.push_back(200), y.push_back(206.4);
  const PairedPoints beyond = SortedPairs<double>(x, y);
  const WeightedDemingResult<double> held = WeightedDeming<double>(beyond, 1.0, 0.05);
  ASSERT_TRUE(refitted.refitted && !held.refitted && held.intervalsDefined);
  EXPECT_NEAR(held.slopeStandardError, refitted.slopeStandardError, 0.02 * refitted.slopeStandardError);
}

// Known-answer vectors published with Random123 (kat_vectors, philox4x32 10).
TEST(PhiloxGenerator, KnownAnswers) {
  using W = std::array<std::uint32_t, 4>;
  EXPECT_EQ(Philox4x32({0, 0, 0, 0}, {0, 0}), (W{0x6627e8d5, 0xe169c58d, 0xbc57ac4c, 0x9b00dbd8}));
  EXPECT_EQ(Philox4x32({0xffffffff, 0xffffffff, 0xffffffff, 0xffffffff}, {0xffffffff, 0xffffffff}),
            (W{0x408f276d, 0x41c83b0e, 0xa20bc7c6, 0x6d5451fd}));
  EXPECT_EQ(Philox4x32({0x243f6a88, 0x85a308d3, 0x13198a2e, 0x03707344}, {0xa4093822, 0x299f31d0}),
            (W{0xd16cfe09, 0x94fdcceb, 0x5001e420, 0x24126ea1}));
}

TEST(PhiloxGenerator, DrawsBelowEveryBoundEvenly) {
  PhiloxStream stream(5, 9);
  std::vector<int> seen(7, 0);
  for (int k = 0; k < 70000; ++k) ++seen[stream.below(7)];
  for (const int count : seen) EXPECT_NEAR(count, 10000, 500);  // 5 standard deviations
  EXPECT_EQ(stream.below(1), 0u);
}

void ConcordanceOf(std::span<const SlopePoint> sample, std::span<double> out) {
  const ConcordanceResult<double> c = Concordance<double>(sample, 0.05);
  out[0] = c.defined ? c.rho : std::nan("");
}

TEST(Bootstrap, BcaOfTheConcordanceAgainstItsDefinition) {
  const PairedPoints pairs = SortedPairs<double>(FileX, FileY);
  const std::vector<double> estimate = {Concordance<double>(pairs, 0.05).rho};
  const BootstrapResult r = BootstrapIntervals(pairs, estimate, ConcordanceOf, {200, 20270101}, 0.05L);
  EXPECT_EQ(r.jackknifeSamples, pairs.size());  // every pair left out in turn
  ASSERT_TRUE(r.intervals[0].defined);
  EXPECT_DOUBLE_EQ(r.intervals[0].interval.lower, 0.9792269310341599);
  EXPECT_DOUBLE_EQ(r.intervals[0].interval.upper, 0.9944424432666084);
}

TEST(Bootstrap, TheSameIntervalsOnAnyNumberOfThreadsAndUndefinedWhereTheyMustBe) {
  std::vector<double> x, y;
  for (int i = 0; i < 300; ++i) x.push_back(1 + i % 37), y.push_back(1 + i % 37 + (i % 5) * 0.1);
  const PairedPoints pairs = SortedPairs<double>(x, y);
  const std::vector<double> estimate = {Concordance<double>(pairs, 0.05).rho};
  const BootstrapResult one = BootstrapIntervals(pairs, estimate, ConcordanceOf, {64, 3}, 0.05L);
  EXPECT_EQ(one.jackknifeSamples, BootstrapJackknifeGroups);
  for (const unsigned threads : {2u, 5u}) {
    const ParallelFor parallel(threads, [](std::size_t count, const ParallelFor::Task& task) {
      for (std::size_t k = count; k-- > 0;) task(k);  // any order
    });
    const BootstrapResult many = BootstrapIntervals(pairs, estimate, ConcordanceOf, {64, 3}, 0.05L, parallel);
    EXPECT_EQ(many.intervals[0].interval.lower, one.intervals[0].interval.lower);
    EXPECT_EQ(many.intervals[0].interval.upper, one.intervals[0].interval.upper);
  }
  // Every replicate above the estimate: z0 is infinite.
  const std::vector<double> low = {-1};
  EXPECT_FALSE(BootstrapIntervals(pairs, low, ConcordanceOf, {64, 3}, 0.05L).intervals[0].defined);
}

TEST(BcaInterval, TiesWithTheEstimateCountHalfAndTheRanksStayInRange) {
  std::vector<double> replicates(10, 2.0);
  const std::vector<double> jackknife = {1, 2, 3};
  const BcaInterval all = BcaIntervalOf(2.0, replicates, jackknife, 0.05L);
  ASSERT_TRUE(all.defined);  // z0 = 0 with every replicate equal to the estimate
  EXPECT_EQ(all.biasCorrection, 0);
  EXPECT_EQ(all.interval.lower, 2.0);
  std::vector<double> spread = {5, 1, 4, 2, 3};
  const BcaInterval s = BcaIntervalOf(3.0, spread, std::vector<double>{2, 2, 2}, 0.05L);
  ASSERT_TRUE(s.defined);
  EXPECT_EQ(s.acceleration, 0);
  EXPECT_EQ(s.interval.lower, 1);  // rank ⌈5 · .025⌉ = 1
  EXPECT_EQ(s.interval.upper, 5);
  std::vector<double> withNaN = {1, std::nan(""), 3};
  EXPECT_FALSE(BcaIntervalOf(2.0, withNaN, jackknife, 0.05L).defined);
}

}  // namespace
}  // namespace errscope

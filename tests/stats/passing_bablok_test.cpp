#include "stats/passing_bablok.h"

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstdlib>
#include <limits>
#include <numeric>
#include <random>
#include <type_traits>
#include <vector>

#include "core/thread_pool.h"
#include "stats/paired_points.h"
#include "stats/slope_selection.h"
#include "support/agreement_data.h"
#include "support/passing_bablok_brute_force.h"

namespace errscope {
namespace {

using namespace errscope::testing;

template <typename T>
class PassingBablokTest : public ::testing::Test {};
TYPED_TEST_SUITE(PassingBablokTest, ValueTypes, ValueTypeNames);

// Tuning that makes even a few dozen pairs go through several rounds of
// sampling and narrowing before the last bounds are listed, every pass by
// insertion (Forced) or, but for those expecting at most 3 pairs, by the
// merge sorts, some passes by insertion given up on the way (ByMerges).
constexpr SlopeSelectionTuning Forced{4, 64, 12345};
constexpr SlopeSelectionTuning ByMerges{4, 64, 12345, 3};
constexpr SlopeSelectionTuning ForcedTunings[] = {Forced, ByMerges};

template <typename T>
void ExpectSameAsBruteForce(const std::vector<T>& x, const std::vector<T>& y, SlopeSelectionTuning tuning) {
  const BruteForcePassingBablok<T> b = BruteForce(x, y, 0.05);
  const PassingBablokResult<T> r = PassingBablok<T>(x, y, T(0.05), tuning);
  EXPECT_EQ(r.slopeCount, b.count);
  EXPECT_EQ(r.belowMinusOne, b.belowMinusOne);
  EXPECT_EQ(r.minusOneCount, b.minusOnes);
  ASSERT_EQ(r.defined, b.defined);
  EXPECT_EQ(r.slope, b.slope);
  EXPECT_EQ(r.intercept, b.intercept);
  // The cusum: the sides exact, ties one step, its extreme a whole number.
  EXPECT_EQ(r.above, b.above);
  EXPECT_EQ(r.below, b.below);
  EXPECT_EQ(r.cusumExtreme, b.cusumExtreme);
  const auto statistic = static_cast<double>(b.cusumStatistic);
  EXPECT_NEAR(r.cusumStatistic, statistic, 4 * std::numeric_limits<T>::epsilon() * statistic);
  ASSERT_EQ(r.intervalsDefined, b.intervalsDefined);
  EXPECT_EQ(r.slopeInterval.lower, b.slopeLow);
  EXPECT_EQ(r.slopeInterval.upper, b.slopeHigh);
  EXPECT_EQ(r.interceptInterval.lower, b.interceptLow);
  EXPECT_EQ(r.interceptInterval.upper, b.interceptHigh);
}

// R 4.x, a listing of all pairs written from the paper (the code is beside
// the brute force of support/passing_bablok_brute_force.h; same rules):
//   slopes of i < j, 0/0 left out, ±Inf by the sign of dy, -1 left out;
//   b <- shifted median; C <- qnorm(.975)*sqrt(n*(n-1)*(2*n+5)/18)
//   M1 <- round((N - C)/2); M2 <- N - M1 + 1; a <- median(y - b*x) ...
//   res <- y - (a + b*x); scores; D <- x + b*(y - a); H <- max(abs(cumsum(sc[order(D)])))/sqrt(L+1)
struct PassingBablokFixture {
  const std::vector<double>& standard;
  const std::vector<double>& tested;
  std::int64_t count, shift;
  double slope, intercept, slopeLow, slopeHigh, interceptLow, interceptHigh;
  std::int64_t above, below;
  double statistic;
};

const PassingBablokFixture Fixtures[] = {
    {PeakFlowWright, PeakFlowMini, 135, 13, 1.0648148148148149, -24.3055555555556, 0.8370786516853933,
     1.3968253968253967, -178.03174603174602, 82.938202247190986, 8, 8, 0.66666666666666663},
    {TreesVolume, TreesPredicted, 463, 11, 1.0648464163822524, 0.7365187713310597, 0.96923076923076912,
     1.1397058823529411, -0.73897058823529527, 2.9784615384615378, 15, 15, 1.0},
};

TYPED_TEST(PassingBablokTest, MatchesR) {
  using T = TypeParam;
  for (const PassingBablokFixture& f : Fixtures) {
    SCOPED_TRACE(f.standard.size());
    const std::vector<T> x = As<T>(f.standard), y = As<T>(f.tested);
    const PassingBablokResult<T> r = PassingBablok<T>(x, y, T(0.05));
    ASSERT_TRUE(r.defined && r.intervalsDefined);
    EXPECT_EQ(r.slopeCount, f.count);
    EXPECT_EQ(r.belowMinusOne, f.shift);
    // R's slopes are double quotients of double differences; ours are the
    // exact quotients, rounded once.
    const double tol = std::max(Tolerance<T>, 1e-13);
    EXPECT_CLOSE(r.slope, f.slope, tol);
    EXPECT_CLOSE(r.intercept, f.intercept, tol * 10);
    EXPECT_CLOSE(r.slopeInterval.lower, f.slopeLow, tol);
    EXPECT_CLOSE(r.slopeInterval.upper, f.slopeHigh, tol);
    EXPECT_CLOSE(r.interceptInterval.lower, f.interceptLow, tol * 10);
    EXPECT_CLOSE(r.interceptInterval.upper, f.interceptHigh, tol * 10);
    EXPECT_EQ(r.above, f.above);
    EXPECT_EQ(r.below, f.below);
    EXPECT_CLOSE(r.cusumStatistic, f.statistic, tol);
    EXPECT_TRUE(r.linear);
    ExpectSameAsBruteForce(x, y, SlopeSelectionTuning{});
    EXPECT_CLOSE(r.cusumCritical, 1.3580986393225505, Tolerance<T>);
  }
}

// A small random case: values on a coarse grid (ties, equal standards,
// duplicates, slopes of exactly −1 and of 0), or spread (no ties).
template <typename T>
void RandomCase(unsigned seed, std::vector<T>& x, std::vector<T>& y) {
  std::mt19937 random(seed);
  const int n = 2 + static_cast<int>(random() % 40);
  const bool grid = seed % 4 != 3;
  const int levels = 2 + static_cast<int>(random() % 10);
  std::uniform_real_distribution<double> uniform(0, 100), noise(-8, 8);
  x.clear();
  y.clear();
  for (int i = 0; i < n; ++i) {
    if (grid) {
      x.push_back(T(random() % levels));
      y.push_back(T(random() % levels) * T(seed % 5 == 0 ? -1 : 1));  // some mostly falling
    } else {
      const double v = uniform(random);
      x.push_back(T(v));
      y.push_back(T(v + noise(random)));
    }
  }
}

// The kernel's slope, exactly, against the brute force's: equal as rationals.
template <typename T>
bool SameSlope(const Slope& found, const ExactSlope& expected, const std::vector<T>& x, const std::vector<T>& y) {
  const int shift = WholeShift(x, y);
  const BigInt dy = BigInt::Scaled(found.to.y, shift) - BigInt::Scaled(found.from.y, shift);
  const BigInt dx = BigInt::Scaled(found.to.x, shift) - BigInt::Scaled(found.from.x, shift);
  return dx.sign() > 0 && Compare(dy * expected.dx, expected.dy * dx) == 0;
}

// Every order statistic of the finite slopes, as the selection finds them;
// returns what the selection did.
template <typename T>
SlopeSelectionWork ExpectEveryRankExact(const std::vector<T>& x, const std::vector<T>& y,
                                        SlopeSelectionTuning tuning) {
  const std::vector<ExactSlope> all = AllFiniteSlopes(x, y);
  const std::vector<double> dx(x.begin(), x.end()), dy(y.begin(), y.end());
  PairwiseSlopes slopes(dx, dy, tuning);
  EXPECT_EQ(slopes.finiteCount(), static_cast<std::int64_t>(all.size()));
  if (slopes.finiteCount() != static_cast<std::int64_t>(all.size())) return {};
  std::vector<std::int64_t> ranks(all.size());
  std::iota(ranks.begin(), ranks.end(), 1);
  const std::vector<Slope> found = slopes.select(ranks);
  for (std::size_t k = 0; k < all.size(); ++k) EXPECT_TRUE(SameSlope(found[k], all[k], x, y)) << "rank " << k + 1;
  const SlopeSelectionWork& work = slopes.work();
  if (all.size() > tuning.sampleSize) {  // then the first round only samples
    EXPECT_GT(work.sorts + work.adaptiveSorts + work.nearlySortedPasses, 2);
  }
  if (tuning.nearlySortedLimit > 0 && all.size() > 4 * tuning.nearlySortedLimit) {  // a pass with too many for insertion
    EXPECT_GT(work.sorts + work.adaptiveSorts, 0);
  }
  return work;
}

TYPED_TEST(PassingBablokTest, SelectionEqualsBruteForce) {
  using T = TypeParam;
  std::vector<T> x, y;
  int abandoned = 0;
  for (unsigned seed = 1; seed <= 400; ++seed) {
    RandomCase(seed, x, y);
    SCOPED_TRACE(::testing::Message() << "seed " << seed << ", n " << x.size());
    // Every rank, and the whole regression, forced through the rounds and
    // as it runs.
    for (const SlopeSelectionTuning& tuning : ForcedTunings) {
      abandoned += ExpectEveryRankExact(x, y, tuning).abandonedPasses;
      ExpectSameAsBruteForce(x, y, tuning);
    }
    ExpectSameAsBruteForce(x, y, SlopeSelectionTuning{});
  }
  EXPECT_GT(abandoned, 0);  // insertion given up, and the pass done again by a merge sort
}

// Slopes closer together than any rounding can tell, the bounds among
// them.  Standards in four clusters 2^40 apart (2^11 in single precision),
// each 2^10 wide, and tested values a few units off: the slopes
// 1 + Δe/(2^40·Δc + Δv) of pairs with the same Δc and Δe differ by about
// 2^-70 (no extended estimate tells them apart) and many are exactly
// equal.  And points a few units in the last place apart (1 + k·ε), whose
// slopes are ratios of small whole numbers, many of them equal.
template <typename T>
std::vector<T> CloseSlopes(unsigned seed, int n, bool lastPlace, std::vector<T>& y) {
  std::mt19937_64 random(seed);
  const T spacing = std::ldexp(T(1), std::numeric_limits<T>::digits - 13);
  std::vector<T> x;
  y.clear();
  for (int i = 0; i < n; ++i) {
    if (lastPlace) {
      const T unit = std::numeric_limits<T>::epsilon();
      x.push_back(T(1) + T(random() % 16) * unit);
      y.push_back(T(1) + T(random() % 16) * unit);
    } else {
      const T v = spacing * T(1 + random() % 4) + T(random() % 1024);
      x.push_back(v);
      y.push_back(v + T(static_cast<int>(random() % 7) - 3));
    }
  }
  return x;
}

TYPED_TEST(PassingBablokTest, SlopesWithinRoundingOfEachOther) {
  using T = TypeParam;
  for (unsigned seed = 1; seed <= 40; ++seed)
    for (const bool lastPlace : {false, true}) {
      SCOPED_TRACE(::testing::Message() << "seed " << seed << (lastPlace ? ", last place" : ", 41 bits"));
      std::vector<T> y;
      const std::vector<T> x = CloseSlopes<T>(seed, 2 + static_cast<int>(seed % 39), lastPlace, y);
      for (const SlopeSelectionTuning& tuning : ForcedTunings) {
        ExpectEveryRankExact(x, y, tuning);
        ExpectSameAsBruteForce(x, y, tuning);
      }
      ExpectSameAsBruteForce(x, y, SlopeSelectionTuning{});
    }
  if constexpr (std::is_same_v<T, double>) {
    // Exact arithmetic does decide there.
    std::vector<T> y;
    const std::vector<T> x = CloseSlopes<T>(7, 40, false, y);
    PairwiseSlopes slopes(x, y, Forced);
    const std::int64_t median[1] = {slopes.finiteCount() / 2};
    slopes.select(median);
    EXPECT_GT(slopes.work().exactComparisons, 0);
  }
}

// Beyond the listing limit (65,536 pairs) with the default tuning: sampled
// rounds on spread data, on grid data whose median slope 1 is shared by
// more pairs than can be listed, and on slopes within 2^-80 of each other.
TYPED_TEST(PassingBablokTest, LargeCasesEqualBruteForce) {
  using T = TypeParam;
  std::mt19937 random(99);
  std::normal_distribution<double> noise(0, 2);
  std::uniform_real_distribution<double> uniform(0, 100);
  for (const int kind : {0, 1, 2}) {
    SCOPED_TRACE(kind == 0 ? "spread" : kind == 1 ? "grid" : "close");
    std::vector<T> x, y;
    if (kind == 2) {
      x = CloseSlopes<T>(5, 500, false, y);
    } else {
      for (int i = 0; i < 600; ++i) {
        const double v = kind == 1 ? std::floor(uniform(random)) : uniform(random);
        x.push_back(T(v));
        y.push_back(T(kind == 1 ? v + std::floor(noise(random) + 0.5) : v * 1.02 + noise(random)));
      }
    }
    ExpectSameAsBruteForce(x, y, SlopeSelectionTuning{});
  }
}

// Points whose slope and both its limits are `slope` by construction, on
// four threads: the estimates equal the exact slope rounded once, and the
// intercepts and the cusum the brute force's at that slope, the median
// intercept among the points between the two lines (|c| < 50).
template <typename T>
void ExpectTheExactLine(const std::vector<T>& x, const std::vector<T>& y, const Rational& slope, ThreadPool& pool) {
  const PairedPoints points = SortedPairs<T>(x, y, pool.executor());
  const PassingBablokResult<T> r = PassingBablok<T>(std::span<const SlopePoint>(points), T(0.05), {}, pool.executor());
  ASSERT_TRUE(r.defined && r.intervalsDefined);
  EXPECT_EQ(r.slope, RoundRational<T>(slope));
  EXPECT_EQ(r.slopeInterval.lower, r.slope);
  EXPECT_EQ(r.slopeInterval.upper, r.slope);
  const WholePoints wholes = BinaryWholes(x, y);
  const T intercept = MedianInterceptOf<T>(wholes, slope);
  EXPECT_GT(intercept, -50);
  EXPECT_LT(intercept, 50);
  EXPECT_EQ(r.intercept, intercept);
  EXPECT_EQ(r.interceptInterval.lower, intercept);
  EXPECT_EQ(r.interceptInterval.upper, intercept);
  BruteForcePassingBablok<T> b;
  CusumOf(wholes, slope, b);
  EXPECT_EQ(r.above, b.above);
  EXPECT_EQ(r.below, b.below);
  EXPECT_EQ(r.cusumExtreme, b.cusumExtreme);
}

// At a size where the median intercepts are found through a subsample and
// the cusum's positions by the bucket sort (more than 2^18 points, on four
// threads): as many points on y = 2x − 100 as on y = 2x + 100, at whole x,
// and 1 % between them on distinct lines y = 2x + c.  The pairs on one
// line, 40 % of all, have the slope 2 exactly, and the others lie either
// side of it alike (the shift by the slopes below −1 stays within those
// 40 %), so that the slope and both limits are 2 by construction; the
// intercepts and the cusum at that slope come from the brute force, the
// middle intercept among the points between the lines, and the order
// along the line far from the order of x.
TYPED_TEST(PassingBablokTest, InterceptsAndCusumAtSizeOnFourThreads) {
  using T = TypeParam;
  std::mt19937_64 random(41);
  ThreadPool pool(4);
  for (const std::size_t n : {std::size_t{270001}, std::size_t{270002}}) {
    SCOPED_TRACE(n);
    const std::size_t half = (n - n / 100) / 2;
    std::vector<double> between(100 * 1024 - 1);  // the lines' c, in units of 2^-10, exact in float at these x
    std::iota(between.begin(), between.end(), -50.0 * 1024 + 1);
    std::shuffle(between.begin(), between.end(), random);
    std::vector<T> x, y;
    for (std::size_t i = 0; i < n; ++i) {
      const double c = i < half ? -100 : i < 2 * half ? 100 : between[i - 2 * half] / 1024;
      x.push_back(T(random() % 2000));
      y.push_back(T(2 * static_cast<double>(x.back()) + c));
    }
    ExpectTheExactLine(x, y, Rational{BigInt(2), BigInt(1)}, pool);
  }
}

// Cases beyond 2^18 points on the slope 4/3, whose extended estimate is
// inexact: every point on a line y = 4/3·x + c, x = 3k, y = 4k + c.  As
// above, more than 40 % of the pairs lie on one of two lines c = ±100 with
// the slope 4/3 exactly and the others either side of it alike, so that
// the slope and its limits are 4/3 by construction; the intercepts and the
// cusum come from the brute force.
template <typename T>
struct LargeLineCase {
  const char* name;
  std::size_t n;
  void (*make)(std::size_t n, std::mt19937_64& random, std::vector<T>& x, std::vector<T>& y);
};

template <typename T>
void OnLine(double k, double c, std::vector<T>& x, std::vector<T>& y) {
  x.push_back(T(3 * k));
  y.push_back(T(4 * k + c));
}

// Under an offset (10^9, 10^3 in single precision), at whole k: the two
// lines' positions x + 4/3·y = (25k + 4c)/3 tie wherever k' = k + 32, and
// 1 % of the points lie between on distinct lines (c in units of 2^-10).
template <typename T>
void TiedUnderAnOffset(std::size_t n, std::mt19937_64& random, std::vector<T>& x, std::vector<T>& y) {
  const double offset = std::is_same_v<T, float> ? 1e3 : 1e9;
  std::vector<double> between(100 * 1024 - 1);
  std::iota(between.begin(), between.end(), -50.0 * 1024 + 1);
  std::shuffle(between.begin(), between.end(), random);
  const std::size_t half = (n - n / 100) / 2;
  for (std::size_t i = 0; i < n; ++i)
    OnLine(offset + static_cast<double>(random() % 2000),
           i < half ? -100 : i < 2 * half ? 100 : between[i - 2 * half] / 1024, x, y);
}

// 16,384 standards of 17 points each: 8 on either line and one between.
// The subsample of the median intercepts, every 17th point in the order of
// (x, y), holds only the lowest point of each standard, on the line c = −100:
// it misses the median, which is found among all points.
template <typename T>
void SubsampleOnOneLine(std::size_t n, std::mt19937_64& random, std::vector<T>& x, std::vector<T>& y) {
  for (std::size_t g = 0; g < n / 17; ++g) {
    const double k = static_cast<double>(g);
    for (int i = 0; i < 8; ++i) OnLine(k, -100, x, y), OnLine(k, 100, x, y);
    OnLine(k, static_cast<double>(static_cast<int>(random() % 6399) - 3199) / 64, x, y);  // exact in single precision
  }
}

// The lines at whole k below 2,000, and 0.2 % of the points at each side
// near the largest tested values (±1.25 of the top binade's least value,
// a third of those above at 0.375): their positions span more than
// double's range, which the cusum's bucket keys must scale into range, and
// the error bounds of every estimate grow so large that every comparison
// is exact.  In single precision the positions lie well within double's
// range, and the case is left out.
template <typename T>
void FarTestedValues(std::size_t n, std::mt19937_64& random, std::vector<T>& x, std::vector<T>& y) {
  const int top = std::numeric_limits<T>::max_exponent - 1, digits = std::numeric_limits<T>::digits;
  const std::size_t far = n / 500, half = (n - 2 * far - n / 100) / 2;
  for (std::size_t i = 0; i < n; ++i) {
    const auto k = static_cast<double>(random() % 2000);
    if (i < 2 * far) {
      const auto j = static_cast<double>(i % far);
      const bool third = i < far && i % 3 == 0;
      const double m = third ? std::ldexp(3, digits - 3) + j : std::ldexp(5, digits - 3) + j;
      const double value = std::ldexp(m, top - digits + 1 - (third ? 1 : 0));
      x.push_back(T(3 * k));
      y.push_back(T(i < far ? value : -value));
    } else {
      const std::size_t r = i - 2 * far;
      OnLine(k, r < half ? -100 : r < 2 * half ? 100 : static_cast<double>(r - 2 * half) / 64 - 20, x, y);
    }
  }
}

TYPED_TEST(PassingBablokTest, LargePathsOnAnInexactSlope) {
  using T = TypeParam;
  const LargeLineCase<T> cases[] = {
      {"tied under an offset", 270001, TiedUnderAnOffset<T>},
      {"subsample on one line", 16384 * 17, SubsampleOnOneLine<T>},
      {"far tested values", 270001, FarTestedValues<T>},
  };
  ThreadPool pool(4);
  const Rational slope{BigInt(4), BigInt(3)};
  for (const LargeLineCase<T>& c : cases) {
    if (std::is_same_v<T, float> && c.make == FarTestedValues<T>) continue;
    SCOPED_TRACE(c.name);
    std::mt19937_64 random(43);
    std::vector<T> x, y;
    c.make(c.n, random, x, y);
    ASSERT_EQ(x.size(), c.n);
    ExpectTheExactLine(x, y, slope, pool);
  }
}

// Standards near 10^8 (10^4 in single precision), a slope of full
// precision and an intercept near −100: each intercept y − b·x is a small
// difference of two large terms, which an extended-precision product left
// some hundred units in the last place off (−110.57633391536365 for the
// exact −110.57633391536581 at n = 7).
TYPED_TEST(PassingBablokTest, InterceptsExactUnderAnOffset) {
  using T = TypeParam;
  const double offset = std::is_same_v<T, double> ? 1e8 : 1e4;
  std::mt19937_64 random(31);
  std::normal_distribution<double> noise(0, 1e-7);
  for (const int n : {7, 8, 41}) {
    SCOPED_TRACE(n);
    std::vector<T> x, y;
    for (int i = 0; i < n; ++i) {
      const double v = offset + 0.37 * i;
      x.push_back(T(v));
      y.push_back(T(1.0000031 * v - offset / 1e6 + noise(random)));
    }
    ExpectSameAsBruteForce(x, y, SlopeSelectionTuning{});
  }
}

TYPED_TEST(PassingBablokTest, DegenerateInputs) {
  using T = TypeParam;
  // All standards equal: only infinite slopes, no line.
  const std::vector<T> equal{4, 4, 4, 4}, some{1, 3, 2, 5};
  const PassingBablokResult<T> vertical = PassingBablok<T>(equal, some, T(0.05));
  EXPECT_FALSE(vertical.defined);
  EXPECT_EQ(vertical.slopeCount, 6);
  // All points identical, or one point: no slope at all.
  EXPECT_FALSE((PassingBablok<T>(equal, equal, T(0.05)).defined));
  const std::vector<T> one{1};
  EXPECT_EQ((PassingBablok<T>(one, one, T(0.05)).slopeCount), 0);

  // Perfect agreement: every slope 1, the line y = x; the cusum has no
  // point off the line.
  const std::vector<T> x{1, 2, 3, 4, 5, 6, 7, 8};
  const PassingBablokResult<T> same = PassingBablok<T>(x, x, T(0.05));
  ASSERT_TRUE(same.defined && same.intervalsDefined);
  EXPECT_EQ(same.slope, 1);
  EXPECT_EQ(same.intercept, 0);
  EXPECT_EQ(same.slopeInterval.lower, 1);
  EXPECT_EQ(same.slopeInterval.upper, 1);
  EXPECT_EQ(same.cusumStatistic, 0);
  EXPECT_EQ(same.cusumPValue, 1);
  EXPECT_TRUE(same.linear);

  // n = 3: too few pairs for the interval's ranks at .05.
  const std::vector<T> x3{1, 2, 4}, y3{1, 3, 4};
  const PassingBablokResult<T> three = PassingBablok<T>(x3, y3, T(0.05));
  EXPECT_TRUE(three.defined);
  EXPECT_FALSE(three.intervalsDefined);
  ExpectSameAsBruteForce(x3, y3, SlopeSelectionTuning{});

  // Slopes of exactly −1 are left out: the first four points lie on
  // y = 6 − x, so their 6 pairs are; the fifth point's 4 are kept.
  const std::vector<T> xm{1, 2, 3, 5, 6}, ym{5, 4, 3, 1, 7};
  const PassingBablokResult<T> minus = PassingBablok<T>(xm, ym, T(0.05));
  EXPECT_EQ(minus.minusOneCount, 6);
  EXPECT_EQ(minus.slopeCount, 4);
  ExpectSameAsBruteForce(xm, ym, SlopeSelectionTuning{});

  // Equal standards by the order of the observations: (2, 1) then (2, 3)
  // rises (+∞), (2, 3) then (2, 0) falls (−∞).
  const std::vector<T> xe{2, 2, 2, 5}, ye{1, 3, 0, 4};
  ExpectSameAsBruteForce(xe, ye, SlopeSelectionTuning{});
  for (const SlopeSelectionTuning& tuning : ForcedTunings) ExpectSameAsBruteForce(xe, ye, tuning);
}

// The cases where rounding or the order of the rows decided before.
TYPED_TEST(PassingBablokTest, ExactSidesAndTiedPositions) {
  using T = TypeParam;
  // Three points on a line: all on it, H = 0, p = 1 (rounding the slope put
  // them on both sides: H = 0.7071, p = .699).
  const std::vector<T> x3{1, 2, 4}, y3{T(0.1) * 1 + 3, T(0.1) * 2 + 3, T(0.1) * 4 + 3};
  const PassingBablokResult<T> line = PassingBablok<T>(x3, y3, T(0.05));
  ExpectSameAsBruteForce(x3, y3, SlopeSelectionTuning{});
  if (line.above + line.below == 0) {  // exactly on a line in T's values
    EXPECT_EQ(line.cusumStatistic, 0);
    EXPECT_EQ(line.cusumPValue, 1);
  }
  const std::vector<T> xs{1, 2, 3}, ys{3, 5, 7};
  const PassingBablokResult<T> exact = PassingBablok<T>(xs, ys, T(0.05));
  EXPECT_EQ(exact.above + exact.below, 0);
  EXPECT_EQ(exact.cusumStatistic, 0);
  EXPECT_EQ(exact.cusumPValue, 1);
  EXPECT_TRUE(exact.linear);

  // Points at the same position along the line, x + b·y, with the slope
  // 1 of a grid: (1, 3) and (3, 1) are one step, whichever comes first.
  const std::vector<T> xg{0, 1, 3, 2, 4, 5, 6, 2, 7}, yg{0, 3, 1, 2, 4, 4, 7, 5, 6};
  ExpectSameAsBruteForce(xg, yg, SlopeSelectionTuning{});
}

// At an offset of 10^8 (10^3 in single precision) on a slope of exactly
// 11/10 (the mean of two slopes for even n): the intercept 5 (4.4) from
// the exact slope, not from its rounding (4.999999991118202 in double).
TYPED_TEST(PassingBablokTest, InterceptFromTheExactSlopeUnderAnOffset) {
  using T = TypeParam;
  const double offset = std::is_same_v<T, double> ? 1e8 : 1e3;
  for (const int n : {9, 10}) {
    SCOPED_TRACE(n);
    std::vector<T> x, y;
    for (int i = 0; i < n; ++i) {
      x.push_back(T(offset + 10 * i));
      y.push_back(T(5 + 1.1 * (offset + 10 * i) + (i % 3 == 0 ? 1 : i % 3 == 1 ? -1 : 0)));
    }
    ExpectSameAsBruteForce(x, y, SlopeSelectionTuning{});
  }
  std::vector<T> x, y;
  for (int i = 0; i < 12; ++i) {
    x.push_back(T(offset + 10 * i));
    y.push_back(T(5 + 11 * (offset / 10 + i)));  // exactly 5 + 1.1·x, in T
  }
  const PassingBablokResult<T> r = PassingBablok<T>(x, y, T(0.05));
  ExpectSameAsBruteForce(x, y, SlopeSelectionTuning{});
  EXPECT_EQ(r.slope, T(1.1));
  if (static_cast<double>(y[1]) - static_cast<double>(y[0]) == 110) {
    EXPECT_EQ(r.intercept, 5);
  }
}

// Files measured to k decimals, as the reader gives them: each value the
// double strtod reads from its text, the pairs the whole numbers at the
// scale, every estimate against the brute force on the decimals as exact
// rationals.
template <typename T>
void ExpectSameAsDecimalBruteForce(const std::vector<std::int64_t>& x, const std::vector<std::int64_t>& y,
                                   int decimals, SlopeSelectionTuning tuning) {
  const auto read = [&](const std::vector<std::int64_t>& wholes) {
    std::vector<double> values;
    for (const std::int64_t w : wholes)
      values.push_back(std::strtod((std::to_string(w) + "e-" + std::to_string(decimals)).c_str(), nullptr));
    return values;
  };
  const PairedPoints pairs = SortedScaledPairs(read(x), read(y), decimals);
  const BruteForcePassingBablok<T> b = BruteForceOfDecimals<T>(x, y, decimals, 0.05);
  const PassingBablokResult<T> r = PassingBablok<T>(pairs, T(0.05), tuning, {}, PassingBablokScope::All, PointScale{decimals});
  EXPECT_EQ(r.slopeCount, b.count);
  EXPECT_EQ(r.belowMinusOne, b.belowMinusOne);
  EXPECT_EQ(r.minusOneCount, b.minusOnes);
  ASSERT_EQ(r.defined, b.defined);
  EXPECT_EQ(r.slope, b.slope);
  EXPECT_EQ(r.intercept, b.intercept);
  EXPECT_EQ(r.above, b.above);
  EXPECT_EQ(r.below, b.below);
  EXPECT_EQ(r.cusumExtreme, b.cusumExtreme);
  ASSERT_EQ(r.intervalsDefined, b.intervalsDefined);
  EXPECT_EQ(r.slopeInterval.lower, b.slopeLow);
  EXPECT_EQ(r.slopeInterval.upper, b.slopeHigh);
  EXPECT_EQ(r.interceptInterval.lower, b.interceptLow);
  EXPECT_EQ(r.interceptInterval.upper, b.interceptHigh);
}

// Decimals on a coarse grid about an offset: ties, identical points and
// slopes of exactly −1 (x + y the same), which the binary values of one
// and two decimals mostly break.
void DecimalGrid(unsigned seed, int decimals, std::vector<std::int64_t>& x, std::vector<std::int64_t>& y) {
  std::mt19937 random(seed);
  const int n = 3 + static_cast<int>(random() % 40), levels = 3 + static_cast<int>(random() % 12);
  const std::int64_t offset = decimals == 1 ? 653 : 6530, step = 1 + random() % 7;
  x.clear();
  y.clear();
  for (int i = 0; i < n; ++i) {
    const std::int64_t a = static_cast<std::int64_t>(random() % levels), b = static_cast<std::int64_t>(random() % levels);
    x.push_back(offset + step * a);
    // Every other file mostly on anti-diagonals: x + y of a few values.
    y.push_back(seed % 2 == 0 ? offset + 100 - step * a + step * (b % 3) : offset + step * b);
  }
}

TYPED_TEST(PassingBablokTest, DecimalsWrittenEqualTheirBruteForce) {
  using T = TypeParam;
  int binaryDiffers = 0;
  std::vector<std::int64_t> x, y;
  for (const int decimals : {1, 2}) {
    for (unsigned seed = 1; seed <= 150; ++seed) {
      DecimalGrid(seed, decimals, x, y);
      SCOPED_TRACE(::testing::Message() << decimals << " decimals, seed " << seed << ", n " << x.size());
      ExpectSameAsDecimalBruteForce<T>(x, y, decimals, SlopeSelectionTuning{});
      ExpectSameAsDecimalBruteForce<T>(x, y, decimals, Forced);
      // The same values in binary: the −1s the rounding breaks.
      std::vector<T> bx, by;
      for (const std::int64_t v : x) bx.push_back(static_cast<T>(static_cast<double>(v) / (decimals == 1 ? 10 : 100)));
      for (const std::int64_t v : y) by.push_back(static_cast<T>(static_cast<double>(v) / (decimals == 1 ? 10 : 100)));
      binaryDiffers += PassingBablok<T>(bx, by, T(0.05)).minusOneCount !=
                       BruteForceOfDecimals<T>(x, y, decimals, 0.05).minusOnes;
    }
  }
  EXPECT_GT(binaryDiffers, 20);  // the files do meet the fault of binary values
  // The pair of R's swiss data whose slope is −1 in decimals, −1.0000000000000042 in binary.
  ExpectSameAsDecimalBruteForce<T>({683, 650, 700, 612}, {726, 759, 700, 655}, 1, SlopeSelectionTuning{});
  EXPECT_EQ(BruteForceOfDecimals<T>({683, 650}, {726, 759}, 1, 0.05).minusOnes, 1);
}

// A curved relation: the cusum rejects linearity.
TYPED_TEST(PassingBablokTest, CusumRejectsCurvature) {
  using T = TypeParam;
  std::vector<T> x, y;
  for (int i = 1; i <= 60; ++i) {
    x.push_back(T(i));
    y.push_back(T(i + 0.05 * (i - 30) * (i - 30) + (i % 2 ? 0.3 : -0.3)));
  }
  const PassingBablokResult<T> r = PassingBablok<T>(x, y, T(0.05));
  ASSERT_TRUE(r.defined);
  EXPECT_GT(r.cusumStatistic, r.cusumCritical);
  EXPECT_LT(r.cusumPValue, 0.05);
  EXPECT_FALSE(r.linear);
}

// Kolmogorov's limiting distribution: the critical values 1.22, 1.36 and
// 1.63 of Passing and Bablok's table, to full precision by R 4.x:
//   Q <- function(h) { k <- 1:200; 2*sum((-1)^(k-1)*exp(-2*k^2*h^2)) }
//   uniroot(function(h) Q(h) - a, c(0.5, 3), tol = 1e-15)$root; Q(1); Q(0.5)
TEST(Kolmogorov, QuantilesAndSurvival) {
  EXPECT_NEAR(double(KolmogorovQuantile(0.10L)), 1.2238478702170823, 1e-12);
  EXPECT_NEAR(double(KolmogorovQuantile(0.05L)), 1.3580986393225507, 1e-12);
  EXPECT_NEAR(double(KolmogorovQuantile(0.01L)), 1.6276236115189502, 1e-12);
  EXPECT_NEAR(double(KolmogorovSurvival(1.0L)), 0.26999967167735456, 1e-15);
  EXPECT_NEAR(double(KolmogorovSurvival(0.5L)), 0.96394524366487511, 1e-15);
  for (const long double p : {0.9L, 0.5L, 0.2L, 0.001L}) EXPECT_NEAR(double(KolmogorovSurvival(KolmogorovQuantile(p))), double(p), 1e-15);
}

}  // namespace
}  // namespace errscope

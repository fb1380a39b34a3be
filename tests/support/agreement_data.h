#pragma once
// Shared by the tests of the agreement measures: the worked-example data,
// the value types and their tolerances, and a binary128 reference of the
// moments.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

namespace errscope::testing {

// Peak expiratory flow rate (l/min) of 17 subjects by the Wright peak flow
// meter (the standard) and the mini Wright meter, first readings: Bland and
// Altman (1986), Lancet i:307–310, table 1.  Their mean difference, Wright
// − mini, is −2.1 l/min with SD 38.8.
inline const std::vector<double> PeakFlowWright{494, 395, 516, 434, 476, 557, 413, 442, 650,
                                                433, 417, 656, 267, 478, 178, 423, 427};
inline const std::vector<double> PeakFlowMini{512, 430, 520, 428, 500, 600, 364, 380, 658,
                                              445, 432, 626, 260, 477, 259, 350, 451};

// examples/trees.dat: the measured timber volume (the standard) and the
// volume predicted by a form-factor equation of 31 cherry trees.
inline const std::vector<double> TreesVolume{10.3, 10.3, 10.2, 16.4, 18.8, 19.7, 15.6, 18.2, 22.6, 19.9, 24.2,
                                             21.0, 21.4, 21.3, 19.1, 22.2, 33.8, 27.4, 25.7, 24.9, 34.5, 31.7,
                                             36.3, 38.3, 42.6, 55.4, 55.7, 58.3, 51.5, 51.0, 77.0};
inline const std::vector<double> TreesPredicted{11.0, 11.0, 11.2, 18.2, 21.2, 22.2, 18.3, 20.8, 22.6, 21.6, 23.1,
                                                22.6, 22.6, 21.6, 24.7, 28.2, 32.4, 34.9, 30.5, 27.9, 35.0, 37.0,
                                                35.6, 42.2, 46.9, 55.5, 57.5, 58.7, 59.4, 59.4, 84.6};

template <typename T>
std::vector<T> As(const std::vector<double>& values) {
  return std::vector<T>(values.begin(), values.end());
}

// The value types of the typed tests, named in the test names.
using ValueTypes = ::testing::Types<float, double>;
struct ValueTypeNames {
  template <typename T>
  static std::string GetName(int) {
    return std::is_same_v<T, float> ? "float" : "double";
  }
};

// Relative tolerance of a result against a reference: single precision
// rounds the data (trees.dat's decimals) and every stored value, double
// only its last bits.
template <typename T>
constexpr double Tolerance = std::is_same_v<T, float> ? 2e-5 : 1e-12;

#define EXPECT_CLOSE(actual, expected, relative)                                                       \
  EXPECT_NEAR(static_cast<double>(actual), static_cast<double>(expected),                              \
              (relative) * std::fmax(std::fabs(static_cast<double>(expected)), 1e-300))

// Binary128 arithmetic as the independent high-precision reference.
using Quad = __float128;

inline Quad QuadSqrt(Quad v) {
  if (v <= 0) return 0;
  Quad r = std::sqrt(static_cast<long double>(v));
  for (int i = 0; i < 3; ++i) r = (r + v / r) / 2;  // Newton: the long double start has 64 bits
  return r;
}

// Two-pass means and sums about them in binary128.
struct QuadMoments {
  Quad meanX = 0, meanY = 0, sxx = 0, syy = 0, sxy = 0;
};

template <typename T>
QuadMoments QuadCentred(const std::vector<T>& x, const std::vector<T>& y) {
  QuadMoments m;
  const auto n = static_cast<Quad>(x.size());
  for (std::size_t i = 0; i < x.size(); ++i) m.meanX += x[i], m.meanY += y[i];
  m.meanX /= n;
  m.meanY /= n;
  for (std::size_t i = 0; i < x.size(); ++i) {
    const Quad dx = Quad(x[i]) - m.meanX, dy = Quad(y[i]) - m.meanY;
    m.sxx += dx * dx;
    m.syy += dy * dy;
    m.sxy += dx * dy;
  }
  return m;
}

// Standards near 10⁶ with a spread of a few units, tested values that
// differ by about 1 with a slope of 1e-3: offsets that ruin one-pass sums.
struct PairedSeries {
  std::vector<double> standard, tested;
};

inline PairedSeries OffsetSeries(std::size_t n, unsigned seed) {
  std::mt19937_64 random(seed);
  std::normal_distribution<double> spread(0, 3), error(0, 0.05);
  PairedSeries s;
  for (std::size_t i = 0; i < n; ++i) {
    const double x = 1e6 + spread(random);
    s.standard.push_back(x);
    s.tested.push_back(x + 1 + 1e-3 * (x - 1e6) + error(random));
  }
  return s;
}

}  // namespace errscope::testing

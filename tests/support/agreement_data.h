#pragma once
// Shared by the tests of the agreement measures: the worked-example data,
// the value types and their tolerances, and a binary128 reference of the
// moments.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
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

// Bland and Altman (2007), J Biopharm Stat 17:571–582, table 1: cardiac
// ejection fraction of 12 subjects by radionuclide ventriculography (RV)
// and impedance cardiography (IC), 60 pairs in all, 1 to 6 a subject.
struct SubjectPair {
  std::uint32_t subject;
  double rv, ic;
};
inline const std::vector<SubjectPair> EjectionFraction = {
    {1, 7.83, 6.57}, {1, 7.42, 5.62}, {1, 7.89, 6.9},  {1, 7.12, 6.57}, {1, 7.88, 6.35}, {2, 6.16, 4.06},
    {2, 7.26, 4.29}, {2, 6.71, 4.26}, {2, 6.54, 4.09}, {3, 4.75, 4.71}, {3, 5.24, 5.5},  {3, 4.86, 5.08},
    {3, 4.78, 5.02}, {3, 6.05, 6.01}, {3, 5.42, 5.67}, {4, 4.21, 4.14}, {4, 3.61, 4.2},  {4, 3.72, 4.61},
    {4, 3.87, 4.68}, {4, 3.92, 5.04}, {5, 3.13, 3.03}, {5, 2.98, 2.86}, {5, 2.85, 2.77}, {5, 3.17, 2.46},
    {5, 3.09, 2.32}, {5, 3.12, 2.43}, {6, 5.92, 5.9},  {6, 6.42, 5.81}, {6, 5.92, 5.7},  {6, 6.27, 5.76},
    {7, 7.13, 5.09}, {7, 6.62, 4.63}, {7, 6.58, 4.61}, {7, 6.93, 5.09}, {8, 4.54, 4.72}, {8, 4.81, 4.61},
    {8, 5.11, 4.36}, {8, 5.29, 4.2},  {8, 5.39, 4.36}, {8, 5.57, 4.2},  {9, 4.48, 3.17}, {9, 4.92, 3.12},
    {9, 3.97, 2.96}, {10, 4.22, 4.35}, {10, 4.65, 4.62}, {10, 4.74, 3.16}, {10, 4.44, 3.53}, {10, 4.5, 3.53},
    {11, 6.78, 7.2}, {11, 6.07, 6.09}, {11, 6.52, 7.0}, {11, 6.42, 7.1}, {11, 6.41, 7.4}, {11, 5.76, 6.8},
    {12, 5.06, 4.5}, {12, 4.72, 4.2},  {12, 4.9, 3.8},  {12, 4.8, 3.8},  {12, 4.9, 4.2},  {12, 5.1, 4.5}};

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

#pragma once
// Passing–Bablok by listing every pair, written from the definition
// (Passing and Bablok 1983) independently of the kernel's slope selection:
// the reference that the selection must equal exactly.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include <boost/math/distributions/normal.hpp>

namespace errscope::testing {

// Every finite pairwise slope (x_i ≠ x_j), −1 included, sorted.
template <typename T>
std::vector<long double> AllFiniteSlopes(const std::vector<T>& x, const std::vector<T>& y) {
  std::vector<long double> slopes;
  for (std::size_t i = 0; i < x.size(); ++i)
    for (std::size_t j = i + 1; j < x.size(); ++j)
      if (x[i] != x[j]) {
        const long double dy = static_cast<long double>(y[j]) - y[i], dx = static_cast<long double>(x[j]) - x[i];
        slopes.push_back(dy / dx);
      }
  std::sort(slopes.begin(), slopes.end());
  return slopes;
}

template <typename T>
struct BruteForcePassingBablok {
  std::int64_t count = 0, belowMinusOne = 0, minusOnes = 0;
  bool defined = false, intervalsDefined = false;
  T slope = 0, intercept = 0, slopeLow = 0, slopeHigh = 0, interceptLow = 0, interceptHigh = 0;
};

inline long double MedianOf(std::vector<long double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : v[n / 2 - 1] / 2 + v[n / 2] / 2;
}

template <typename T>
long double MedianInterceptOf(const std::vector<T>& x, const std::vector<T>& y, T b) {
  std::vector<long double> a;
  for (std::size_t i = 0; i < x.size(); ++i) a.push_back(static_cast<long double>(y[i]) - static_cast<long double>(b) * x[i]);
  return MedianOf(a);
}

template <typename T>
BruteForcePassingBablok<T> BruteForce(const std::vector<T>& x, const std::vector<T>& y, double alpha) {
  const long double inf = std::numeric_limits<long double>::infinity();
  BruteForcePassingBablok<T> r;
  std::vector<long double> s;
  for (std::size_t i = 0; i < x.size(); ++i)
    for (std::size_t j = i + 1; j < x.size(); ++j) {
      const long double dy = static_cast<long double>(y[j]) - y[i], dx = static_cast<long double>(x[j]) - x[i];
      if (dx == 0 && dy == 0) continue;
      if (dx == 0) {
        s.push_back(dy > 0 ? inf : -inf);
        continue;
      }
      const long double q = dy / dx;
      if (q == -1) {
        ++r.minusOnes;
        continue;
      }
      s.push_back(q);
    }
  std::sort(s.begin(), s.end());
  const auto N = static_cast<std::int64_t>(s.size());
  const auto K = static_cast<std::int64_t>(std::count_if(s.begin(), s.end(), [](long double v) { return v < -1; }));
  r.count = N;
  r.belowMinusOne = K;
  const auto at = [&](std::int64_t k) { return s[static_cast<std::size_t>(k - 1)]; };  // 1-based
  const auto ok = [&](std::int64_t k) { return k >= 1 && k <= N; };
  long double b;
  if (N == 0) return r;
  if (N % 2) {
    if (!ok((N + 1) / 2 + K)) return r;
    b = at((N + 1) / 2 + K);
  } else {
    if (!ok(N / 2 + K) || !ok(N / 2 + 1 + K)) return r;
    b = at(N / 2 + K) / 2 + at(N / 2 + 1 + K) / 2;
  }
  if (!std::isfinite(b)) return r;
  r.defined = true;
  r.slope = static_cast<T>(b);
  r.intercept = static_cast<T>(MedianInterceptOf(x, y, r.slope));
  const double n = static_cast<double>(x.size());
  const double z = boost::math::quantile(boost::math::complement(boost::math::normal_distribution<double>(), alpha / 2));
  const long double C = z * std::sqrt(n * (n - 1) * (2 * n + 5) / 18);
  const auto M1 = static_cast<std::int64_t>(std::nearbyint((static_cast<long double>(N) - C) / 2));
  const std::int64_t M2 = N - M1 + 1;
  if (M1 < 1 || !ok(M1 + K) || !ok(M2 + K)) return r;
  const long double lo = at(M1 + K), hi = at(M2 + K);
  if (!std::isfinite(lo) || !std::isfinite(hi)) return r;
  r.intervalsDefined = true;
  r.slopeLow = static_cast<T>(lo);
  r.slopeHigh = static_cast<T>(hi);
  r.interceptLow = static_cast<T>(MedianInterceptOf(x, y, r.slopeHigh));
  r.interceptHigh = static_cast<T>(MedianInterceptOf(x, y, r.slopeLow));
  return r;
}

}  // namespace errscope::testing

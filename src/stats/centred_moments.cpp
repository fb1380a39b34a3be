#include "stats/centred_moments.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "core/contract.h"
#include "core/fatal_error.h"

namespace errscope {

namespace {

constexpr std::size_t ScalePart = std::size_t{1} << 18;  // values a task of ScaleOf scans

// The largest magnitude's bit pattern less its sign, whose order as integers
// is the order of the magnitudes; four lanes, so that the maxima do not wait
// on each other.
std::uint64_t LargestMagnitudeBits(const double* values, std::size_t n) {
  constexpr std::uint64_t Magnitude = ~(std::uint64_t{1} << 63);
  std::uint64_t lane[4] = {0, 0, 0, 0};
  std::size_t i = 0;
  for (; i + 4 <= n; i += 4)
    for (std::size_t k = 0; k < 4; ++k)
      lane[k] = std::max(lane[k], std::bit_cast<std::uint64_t>(values[i + k]) & Magnitude);
  for (; i < n; ++i) lane[0] = std::max(lane[0], std::bit_cast<std::uint64_t>(values[i]) & Magnitude);
  return std::max({lane[0], lane[1], lane[2], lane[3]});
}

}  // namespace

double ScaleOf(std::span<const double> values, const ParallelFor& parallel) {
  std::uint64_t bits = 0;
  if (!parallel || values.size() < 2 * ScalePart) {
    bits = LargestMagnitudeBits(values.data(), values.size());
  } else {
    std::vector<std::uint64_t> parts((values.size() + ScalePart - 1) / ScalePart);
    ForEachPart(parallel, values.size(), ScalePart, [&](std::size_t begin, std::size_t end) {
      parts[begin / ScalePart] = LargestMagnitudeBits(values.data() + begin, end - begin);
    });
    bits = *std::max_element(parts.begin(), parts.end());
  }
  const double largest = std::bit_cast<double>(bits);
  ERRSCOPE_EXPECTS(std::isfinite(largest));
  if (largest == 0) return 1;
  // largest is in [2^k, 2^(k+1)); 2^(−k−1) is a double for every k of a
  // finite value (from 2^-1024 for the largest to 2^1023 below 2^-1024).
  return std::ldexp(1.0, std::min(-std::ilogb(largest) - 1, 1023));
}

CentredMoments CentreSeries(std::span<const double> values, const ParallelFor& parallel) {
  ERRSCOPE_EXPECTS(!values.empty());
  CentredMoments m;
  m.count = values.size();
  m.scale = ScaleOf(values, parallel);
  m.sum = ParallelBlockedSum(values.size(), [&](std::size_t i) { return values[i] * m.scale; }, parallel);
  m.mean = Quotient(m.sum, static_cast<double>(m.count));
  m.squares = ParallelBlockedSum(
                  values.size(),
                  [&](std::size_t i) {
                    const double d = m.deviation(values[i]);
                    return d * d;
                  },
                  parallel)
                  .value();
  return m;
}

double Unscaled(double x, double scale) {
  const double value = x / scale;
  if (!std::isfinite(value)) Fail(msg::Overflow);
  return value;
}

}  // namespace errscope

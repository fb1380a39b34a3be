#include "stats/centred_moments.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include "core/contract.h"
#include "core/fatal_error.h"

namespace errscope {

double ScaleOf(std::span<const double> values) {
  // The largest magnitude by the bit patterns less their sign, whose order as
  // integers is the order of the magnitudes; four lanes, so that the maxima
  // do not wait on each other.
  constexpr std::uint64_t Magnitude = ~(std::uint64_t{1} << 63);
  std::uint64_t lane[4] = {0, 0, 0, 0};
  std::size_t i = 0;
  for (; i + 4 <= values.size(); i += 4)
    for (std::size_t k = 0; k < 4; ++k)
      lane[k] = std::max(lane[k], std::bit_cast<std::uint64_t>(values[i + k]) & Magnitude);
  for (; i < values.size(); ++i) lane[0] = std::max(lane[0], std::bit_cast<std::uint64_t>(values[i]) & Magnitude);
  const double largest = std::bit_cast<double>(std::max({lane[0], lane[1], lane[2], lane[3]}));
  ERRSCOPE_EXPECTS(std::isfinite(largest));
  if (largest == 0) return 1;
  // largest is in [2^k, 2^(k+1)); 2^(−k−1) is a double for every k of a
  // finite value (from 2^-1024 for the largest to 2^1023 below 2^-1024).
  return std::ldexp(1.0, std::min(-std::ilogb(largest) - 1, 1023));
}

CentredMoments CentreSeries(std::span<const double> values) {
  ERRSCOPE_EXPECTS(!values.empty());
  CentredMoments m;
  m.count = values.size();
  m.scale = ScaleOf(values);
  m.sum = BlockedSum(values.size(), [&](std::size_t i) { return values[i] * m.scale; });
  m.mean = Quotient(m.sum, static_cast<double>(m.count));
  m.squares = BlockedSum(values.size(), [&](std::size_t i) {
                const double d = m.deviation(values[i]);
                return d * d;
              }).value();
  return m;
}

double Unscaled(double x, double scale) {
  const double value = x / scale;
  if (!std::isfinite(value)) Fail(msg::Overflow);
  return value;
}

}  // namespace errscope

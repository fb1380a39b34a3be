#include "stats/decimal_values.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <vector>

#include "core/contract.h"
#include "stats/rounded_quotient.h"

namespace errscope {
namespace {

WideWhole WidePowerOfTen(int decimals) {
  WideWhole p = 1;
  for (int k = 0; k < decimals; ++k) p *= 10;
  return p;
}

// A double halfway between two neighbouring normal floats: of its 29 bits
// below the float's 24, the first is 1 and the rest 0.
bool NormalSingleMidpoint(double value) {
  const double a = std::fabs(value);
  return a >= 0x1p-126 && a < 0x1p128 && (std::bit_cast<std::uint64_t>(a) & 0x1FFFFFFFu) == 0x10000000u;
}

constexpr std::size_t PartSize = std::size_t{1} << 16;

}  // namespace

std::optional<std::size_t> FirstUnscaled(std::span<const double> values, int decimals, const ParallelFor& parallel) {
  const double unit = PowerOfTen(decimals);
  const std::size_t parts = (values.size() + PartSize - 1) / PartSize;
  std::vector<std::size_t> first(parts, values.size());
  ForEachPart(parallel, values.size(), PartSize, [&](std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) {
      if (!(std::fabs(values[i] * unit) < ScaledLimit) || ScaledWhole(values[i], unit) / unit != values[i]) {
        first[begin / PartSize] = i;
        return;
      }
    }
  });
  const std::size_t found = first.empty() ? values.size() : *std::min_element(first.begin(), first.end());
  if (found == values.size()) return std::nullopt;
  return found;
}

int LeastDecimals(std::span<const double> values, int most) {
  ERRSCOPE_EXPECTS(most >= 0 && most <= MostDecimals);
  int decimals = 0;
  const auto held = [&](double v) {
    const double unit = PowerOfTen(decimals);
    return std::fabs(v * unit) < ScaledLimit && ScaledWhole(v, unit) / unit == v;
  };
  for (const double v : values)
    while (decimals < most && !held(v)) ++decimals;
  return decimals;
}

template <>
float NearestOfScaled<float>(double whole, int decimals) {
  const double quotient = whole / PowerOfTen(decimals);
  // Rounding the correctly rounded double again to float differs from
  // rounding the exact quotient only where the double is a midpoint between
  // two floats (every such midpoint is a double, and rounding is monotone).
  if (!NormalSingleMidpoint(quotient)) return static_cast<float>(quotient);
  const auto magnitude = static_cast<WideWhole>(static_cast<std::uint64_t>(std::fabs(whole)));
  return RoundedQuotient<float>(magnitude, WidePowerOfTen(decimals), whole < 0);
}

double PercentOfScaled(double standard, double tested) {
  ERRSCOPE_EXPECTS(standard != 0);
  const auto s = static_cast<std::int64_t>(standard), t = static_cast<std::int64_t>(tested);
  const std::int64_t numerator = 100 * (s - t);  // below 100 · 2^51
  constexpr std::int64_t Exact = std::int64_t{1} << 53;
  if (numerator >= -Exact && numerator <= Exact) return static_cast<double>(numerator) / standard;
  const auto magnitude = [](std::int64_t v) { return static_cast<WideWhole>(v < 0 ? -v : v); };
  return RoundedQuotient<double>(magnitude(numerator), magnitude(s), (numerator < 0) != (s < 0));
}

}  // namespace errscope

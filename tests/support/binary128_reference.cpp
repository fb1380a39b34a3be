#include "support/binary128_reference.h"

#include <cmath>

namespace errscope::reference {

namespace {

Quad Abs(Quad x) { return x < 0 ? -x : x; }

// Newton's iteration from the double root, each step doubling the correct
// bits (53 → 106 → 212), after x is brought into the double range by powers
// of 4 (2^±200, whose roots 2^±100 are exact).
Quad SqrtOfPositive(Quad x) {
  const Quad up = std::ldexp(1.0, 200), root = std::ldexp(1.0, 100);
  Quad factor = 1;
  for (; x > up; x /= up) factor *= root;
  for (; x < 1 / up; x *= up) factor /= root;
  Quad y = std::sqrt(static_cast<double>(x));
  for (int step = 0; step < 3; ++step) y = (y + x / y) / 2;
  return y * factor;
}

// ln 2 = 2·atanh(1/3) = 2·Σ (1/3)^(2k+1)/(2k+1).
Quad Ln2() {
  Quad sum = 0, power = Quad(1) / 3;
  for (int k = 0; k < 40; ++k, power /= 9) sum += power / (2 * k + 1);
  return 2 * sum;
}

// e^x − 1 by its Taylor series, for |x| < 1.
Quad Expm1(Quad x) {
  Quad sum = 0, term = 1;
  for (int k = 1; k < 60; ++k) {
    term *= x / k;
    sum += term;
  }
  return sum;
}

Quad SquaresAbout(std::span<const double> values, Quad centre, std::size_t skip) {
  Quad q = 0;
  for (std::size_t i = 0; i < values.size(); ++i)
    if (i != skip) {
      const Quad d = values[i] - centre;
      q += d * d;
    }
  return q;
}

}  // namespace

Quad Sqrt(Quad x) { return x <= 0 ? 0 : SqrtOfPositive(x); }

Quad Mean(std::span<const double> values) {
  Quad sum = 0;
  for (const double v : values) sum += v;
  return sum / static_cast<Quad>(values.size());
}

Quad SquaredDeviations(std::span<const double> values) {
  return SquaresAbout(values, Mean(values), values.size());
}

Quad StdDev(std::span<const double> values) {
  return Sqrt(SquaredDeviations(values) / static_cast<Quad>(values.size() - 1));
}

Quad TrimmedMean(std::span<const double> sorted, std::size_t trim) {
  return Mean(sorted.subspan(trim, sorted.size() - 2 * trim));
}

Quad LiteralJackknife(std::span<const double> values) {
  const std::size_t count = values.size();
  const Quad n = static_cast<Quad>(count);
  const Quad s = StdDev(values);
  Quad pseudoValues = 0;
  for (std::size_t j = 0; j < count; ++j) {
    Quad sum = 0;
    for (std::size_t i = 0; i < count; ++i)
      if (i != j) sum += values[i];
    const Quad sj = Sqrt(SquaresAbout(values, sum / (n - 1), j) / (n - 2));
    pseudoValues += n * s - (n - 1) * sj;
  }
  return pseudoValues / n;
}

Quad CentredJackknife(std::span<const double> values) {
  const Quad n = static_cast<Quad>(values.size());
  const Quad mean = Mean(values);
  const Quad q = SquaresAbout(values, mean, values.size());
  const Quad s = Sqrt(q / (n - 1));
  Quad pseudoValues = 0;
  for (const double v : values) {
    const Quad d = v - mean;
    const Quad sj = Sqrt((q - n / (n - 1) * d * d) / (n - 2));
    pseudoValues += n * s - (n - 1) * sj;
  }
  return pseudoValues / n;
}

Quad Correlation(std::span<const double> x, std::span<const double> y) {
  const Quad mx = Mean(x), my = Mean(y);
  Quad sxy = 0, sxx = 0, syy = 0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    const Quad dx = x[i] - mx, dy = y[i] - my;
    sxy += dx * dy;
    sxx += dx * dx;
    syy += dy * dy;
  }
  return sxy / Sqrt(sxx * syy);
}

Quad PlottingPosition(std::size_t i, std::size_t n) {
  if (n == 1) return Quad(1) / 2;
  const Quad lowest = -Expm1(-Ln2() / static_cast<Quad>(n));
  if (i == 1) return lowest;
  if (i == n) return 1 - lowest;
  return (10000 * static_cast<Quad>(i) - 3175) / (10000 * static_cast<Quad>(n) + 3650);
}

double RelativeError(double value, Quad reference) {
  const Quad difference = Abs(static_cast<Quad>(value) - reference);
  return static_cast<double>(reference == 0 ? difference : difference / Abs(reference));
}

}  // namespace errscope::reference

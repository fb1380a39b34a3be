// Prints src/tables/tolerance_rows.cpp: the built-in rows of two-sided normal
// tolerance factors K(n, γ, P) for 194 sample sizes, four confidence levels γ
// and five proportions P, to three decimals.
//
// The factors follow the Wald–Wolfowitz approximation
//     K(n, γ, P) = r · u,
// where r solves Φ(1/√n + r) − Φ(1/√n − r) = P and
//     u = √((n − 1) / χ²₁₋γ(n − 1)),
// χ²₁₋γ(ν) being the lower 1 − γ quantile of the chi-square distribution with
// ν degrees of freedom.  Six rows (n = 2, 3, 30, 100, 1000 and the limit row
// 1001, the limit for an infinite sample) are held as published; the generator
// checks that its own values for them agree to within one unit of the third
// decimal, so the table stays one consistent family.
//
// Usage: gen_tolerance_table [output-file]   (standard output without one)
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <boost/math/distributions/chi_squared.hpp>
#include <boost/math/distributions/normal.hpp>
#include <boost/math/tools/roots.hpp>

namespace {

constexpr std::array<double, 4> Confidences = {0.75, 0.90, 0.95, 0.99};
constexpr std::array<double, 5> Proportions = {0.75, 0.90, 0.95, 0.99, 0.999};
constexpr int FactorCount = 20;
constexpr int LimitSampleSize = 1001;

using Factors = std::array<double, FactorCount>;

// Rows held as published, confidence-major.
const std::map<int, Factors> PublishedRows = {
    {2, {4.498, 6.301, 7.414, 9.531, 11.920, 11.407, 15.978, 18.800, 24.167, 30.227,
         22.858, 32.019, 37.674, 48.430, 60.573, 114.363, 160.193, 188.491, 242.300, 303.054}},
    {3, {2.501, 3.538, 4.187, 5.431, 6.844, 4.132, 5.847, 6.919, 8.974, 11.309,
         5.922, 8.380, 9.916, 12.861, 16.208, 13.378, 18.930, 22.401, 29.055, 36.616}},
    {30, {1.297, 1.855, 2.210, 2.904, 3.708, 1.417, 2.026, 2.413, 3.170, 4.049,
          1.497, 2.140, 2.549, 3.350, 4.278, 1.668, 2.385, 2.841, 3.733, 4.768}},
    {100, {1.218, 1.742, 2.075, 2.727, 3.484, 1.275, 1.822, 2.172, 2.854, 3.646,
           1.311, 1.874, 2.233, 2.934, 3.748, 1.383, 1.977, 2.355, 3.096, 3.954}},
    {1000, {1.169, 1.671, 1.992, 2.617, 3.344, 1.185, 1.695, 2.019, 2.654, 3.390,
            1.195, 1.709, 2.036, 2.676, 3.418, 1.214, 1.736, 2.068, 2.718, 3.472}},
    {LimitSampleSize, {1.150, 1.645, 1.960, 2.576, 3.291, 1.150, 1.645, 1.960, 2.576, 3.291,
                       1.150, 1.645, 1.960, 2.576, 3.291, 1.150, 1.645, 1.960, 2.576, 3.291}},
};

std::vector<int> sampleSizes() {
  std::vector<int> sizes;
  const auto run = [&sizes](int first, int last, int step) {
    for (int n = first; n <= last; n += step) sizes.push_back(n);
  };
  run(2, 102, 1);
  run(104, 180, 2);
  run(185, 300, 5);
  run(310, 400, 10);
  run(425, 750, 25);
  run(800, 1000, 50);
  sizes.push_back(LimitSampleSize);
  return sizes;
}

// r with Φ(1/√n + r) − Φ(1/√n − r) = P: the coverage grows with r from 0.
double coverageRadius(int n, double proportion) {
  const boost::math::normal standard;
  const double shift = 1.0 / std::sqrt(static_cast<double>(n));
  const auto coverageGap = [&](double r) {
    return boost::math::cdf(standard, shift + r) - boost::math::cdf(standard, shift - r) - proportion;
  };
  std::uintmax_t iterations = 200;
  const auto [low, high] =
      boost::math::tools::toms748_solve(coverageGap, 0.0, 10.0, boost::math::tools::eps_tolerance<double>(50), iterations);
  return (low + high) / 2;
}

double toleranceFactor(int n, double confidence, double proportion) {
  const double dof = n - 1;
  const boost::math::chi_squared chiSquare(dof);
  const double lowerQuantile = boost::math::quantile(chiSquare, 1 - confidence);
  return coverageRadius(n, proportion) * std::sqrt(dof / lowerQuantile);
}

Factors computedRow(int n) {
  Factors row{};
  if (n == LimitSampleSize) {  // an infinite sample: the two-sided normal quantiles
    const boost::math::normal standard;
    for (std::size_t k = 0; k < row.size(); ++k)
      row[k] = boost::math::quantile(standard, (1 + Proportions[k % Proportions.size()]) / 2);
    return row;
  }
  for (std::size_t g = 0; g < Confidences.size(); ++g)
    for (std::size_t p = 0; p < Proportions.size(); ++p)
      row[g * Proportions.size() + p] = toleranceFactor(n, Confidences[g], Proportions[p]);
  return row;
}

// The three-decimal value as a whole number of thousandths.
long thousandths(double value) { return std::lround(value * 1000); }

// The published rows and the approximation agree to one thousandth.
bool publishedRowsAgree() {
  bool agree = true;
  for (const auto& [n, published] : PublishedRows) {
    const Factors computed = computedRow(n);
    for (int k = 0; k < FactorCount; ++k) {
      if (std::labs(thousandths(computed[k]) - thousandths(published[k])) > 1) {
        std::cerr << "n = " << n << ", column " << k + 2 << ": computed " << computed[k] << ", published "
                  << published[k] << '\n';
        agree = false;
      }
    }
  }
  return agree;
}

std::string literal(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%7.3ff", static_cast<double>(thousandths(value)) / 1000);
  return text;
}

std::string sourceFile() {
  const std::vector<int> sizes = sampleSizes();
  std::ostringstream out;
  out << "// Generated by tools/gen_tolerance_table; do not edit by hand.\n"
         "// Two-sided normal tolerance factors K(n, gamma, P) (Wald-Wolfowitz approximation),\n"
         "// one row per sample size: n, then P = .75 .90 .95 .99 .999 at gamma = .75,\n"
         "// the same at .90, at .95 and at .99.\n"
         "#include \"tables/tolerance_rows.h\"\n"
         "\n"
         "namespace errscope {\n"
         "\n"
         "constexpr float ToleranceRows[ToleranceRowCount][ToleranceRowWidth] = {\n";
  for (const int n : sizes) {
    const auto published = PublishedRows.find(n);
    const Factors row = published != PublishedRows.end() ? published->second : computedRow(n);
    char size[16];
    std::snprintf(size, sizeof size, "%4d", n);
    out << "    {" << size;
    for (const double factor : row) out << ", " << literal(factor);
    out << "},\n";
  }
  out << "};\n"
         "\n"
         "}  // namespace errscope\n";
  return out.str();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 2) {
    std::cerr << "usage: gen_tolerance_table [output-file]\n";
    return 2;
  }
  if (sampleSizes().size() != 194) {
    std::cerr << "the sample sizes do not make 194 rows\n";
    return 1;
  }
  if (!publishedRowsAgree()) return 1;
  const std::string text = sourceFile();
  if (argc == 1) {
    std::cout << text;
    return std::cout ? 0 : 1;
  }
  std::ofstream file(argv[1], std::ios::binary);
  file << text;
  return file ? 0 : 1;
}

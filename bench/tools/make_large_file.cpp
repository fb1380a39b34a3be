// Writes a data file of N observations of two fields (standard, tested) for
// the command line's benchmark: make_large_file FILE N.  The errors are
// skewed (exponential), so both the absolute and the percent series are
// judged non-normal and both go through the jackknife.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <random>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: make_large_file FILE N\n";
    return 2;
  }
  std::ofstream out(argv[1]);
  const long n = std::strtol(argv[2], nullptr, 10);
  std::mt19937_64 random(100000);
  std::uniform_real_distribution<double> unit(0, 1);
  char line[64];
  for (long i = 0; i < n; ++i) {
    const double standard = 10 + 90 * unit(random);
    const double skew = -std::log(1 - unit(random)) - 1;
    std::snprintf(line, sizeof line, "%.7g %.7g\n", standard, standard * (1 + 0.05 * skew) + 0.5 * skew);
    out << line;
  }
  return out ? 0 : 1;
}

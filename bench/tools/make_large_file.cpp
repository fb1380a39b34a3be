// Writes a data file of N observations of two fields (standard, tested) for
// the command line's benchmarks: make_large_file FILE N [t2|exponential].
// The standards lie between 10 and 100 (exponential) or 50 and 150 (t2).
// The errors follow Student's t with 2 degrees of freedom (t2, the default:
// heavy tails, the inverse of its distribution function (2u − 1)/√(2u(1 − u)))
// or a skewed exponential distribution; either way both the absolute and
// the percent series are judged non-normal and both go through the
// jackknife, the slowest path.  The same N and distribution give the same
// file on every run.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <random>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::cerr << "usage: make_large_file FILE N [t2|exponential]\n";
    return 2;
  }
  const bool t2 = argc == 3 || std::strcmp(argv[3], "t2") == 0;
  if (!t2 && std::strcmp(argv[3], "exponential") != 0) {
    std::cerr << "make_large_file: the distribution is t2 or exponential\n";
    return 2;
  }
  std::FILE* out = std::fopen(argv[1], "w");
  if (out == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  const long n = std::strtol(argv[2], nullptr, 10);
  std::mt19937_64 random(t2 ? 20000 : 100000);
  std::uniform_real_distribution<double> unit(0, 1);
  std::vector<char> buffer(1 << 20);
  std::setvbuf(out, buffer.data(), _IOFBF, buffer.size());
  for (long i = 0; i < n; ++i) {
    if (t2) {
      const double standard = 50 + 100 * unit(random);
      double u = unit(random);
      while (u == 0) u = unit(random);
      std::fprintf(out, "%.7g %.7g\n", standard, standard - (2 * u - 1) / std::sqrt(2 * u * (1 - u)));
    } else {
      const double standard = 10 + 90 * unit(random);
      const double skew = -std::log(1 - unit(random)) - 1;
      std::fprintf(out, "%.7g %.7g\n", standard, standard * (1 + 0.05 * skew) + 0.5 * skew);
    }
  }
  return std::fclose(out) == 0 ? 0 : 1;
}

// The floor of the command line's core analysis on one thread, for bench/run.sh:
// what any program must at least do with a file of two blank-separated
// fields, each step at the speed of its best kernel here, nothing else:
//
//   floor_probe FILE [RUNS]
//
//   1. the file read in windows of 8 MiB into one buffer, and every value
//      converted by std::from_chars into two columns (the values found by
//      their blanks and line ends alone);
//   2. both error series, standard - tested and in percent of the standard,
//      written over the columns;
//   3. both sorted by the project's radix sort (SortByTotalOrder), with one
//      array of working space;
//   4. one pass of sums over each sorted series (the sum and the sum of
//      squares, plain doubles).
// Its memory is the least the analysis needs, 24 bytes per observation, left
// uninitialised until written, as the program's is.
// Prints "name value" lines: each step's and the whole's fastest time of RUNS
// (default 3) in milliseconds, and the observations.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

#include "stats/total_order_sort.h"

namespace {

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

// Uninitialised doubles: pages never written cost nothing.
std::unique_ptr<double[]> Doubles(std::size_t n) { return std::unique_ptr<double[]>(new double[n]); }

// Converts the values of [p, end) into the columns from `n` on; returns where
// the last whole value ended (the rest waits for more bytes, unless `final`).
const char* Convert(const char* p, const char* end, bool final, double* standard, double* tested, std::size_t& n,
                    bool& first) {
  for (;;) {
    while (p < end && (*p == ' ' || *p == '\n')) ++p;
    const char* valueEnd = p;
    while (valueEnd < end && *valueEnd != ' ' && *valueEnd != '\n') ++valueEnd;
    if (p == end || (valueEnd == end && !final)) return p;
    double value;
    if (std::from_chars(p, valueEnd, value).ec != std::errc{}) std::exit(1);
    (first ? standard : tested)[n] = value;
    n += first ? 0 : 1;
    first = !first;
    p = valueEnd;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: floor_probe FILE [RUNS]\n");
    return 2;
  }
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  double best[5] = {1e300, 1e300, 1e300, 1e300, 1e300};
  std::size_t n = 0;
  double checksum = 0;
  for (int run = 0; run < runs; ++run) {
    const Clock::time_point start = Clock::now();
    const int fd = ::open(argv[1], O_RDONLY | O_CLOEXEC);
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0) return 2;
    const std::size_t most = static_cast<std::size_t>(info.st_size) / 4 + 1;  // a line is at least 4 bytes
    const std::unique_ptr<double[]> standard = Doubles(most), tested = Doubles(most), scratch = Doubles(most);
    std::vector<char> window(std::size_t{8} << 20);
    std::size_t held = 0;
    n = 0;
    bool first = true;
    for (;;) {
      const ssize_t got = ::read(fd, window.data() + held, window.size() - held);
      if (got < 0) return 2;
      held += static_cast<std::size_t>(got);
      const char* const rest =
          Convert(window.data(), window.data() + held, got == 0, standard.get(), tested.get(), n, first);
      held -= static_cast<std::size_t>(rest - window.data());
      std::memmove(window.data(), rest, held);
      if (got == 0) break;
    }
    ::close(fd);
    const Clock::time_point converted = Clock::now();
    const std::span<double> absolute(tested.get(), n), percent(standard.get(), n);
    for (std::size_t i = 0; i < n; ++i) {
      const double error = standard[i] - tested[i];
      tested[i] = error;
      standard[i] = error / standard[i] * 100;
    }
    const Clock::time_point errors = Clock::now();
    errscope::SortByTotalOrder<double>(absolute, {scratch.get(), n});
    errscope::SortByTotalOrder<double>(percent, {scratch.get(), n});
    const Clock::time_point sorted = Clock::now();
    for (const std::span<double> series : {absolute, percent}) {
      double sum = 0, squares = 0;
      for (const double v : series) {
        sum += v;
        squares += v * v;
      }
      checksum += sum + squares;
    }
    const Clock::time_point summed = Clock::now();
    const double steps[5] = {Milliseconds(start, converted), Milliseconds(converted, errors),
                             Milliseconds(errors, sorted), Milliseconds(sorted, summed), Milliseconds(start, summed)};
    for (int k = 0; k < 5; ++k) best[k] = std::min(best[k], steps[k]);
  }
  std::printf("read_ms %.1f\nerrors_ms %.1f\nsort_ms %.1f\nsums_ms %.1f\nfloor_ms %.1f\nobservations %zu\n", best[0],
              best[1], best[2], best[3], best[4], n);
  return checksum == checksum ? 0 : 1;  // the sums used, so that no step is left out
}

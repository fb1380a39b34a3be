#include "largest_file.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace errscope::bench {

namespace {

// Multipliers prime to 5,460 = 2²·3·5·7·13, so i ↦ i·m mod n visits every
// rank once: the file is in no useful order, as a real one would be.
constexpr int ErrorRankStep = 2011;
constexpr int StandardRankStep = 1499;

// Error of rank k (0..n−1): the quantile of an exponential distribution with
// mean 8 at (k + ½)/n, shifted to mean 0.  Its long right tail puts the
// probability plot correlation near 0.9, far below the table's .987 for 100
// and more observations.
double errorOfRank(int k, int n) {
  const double u = (k + 0.5) / n;
  return -8.0 * std::log1p(-u) - 8.0;
}

}  // namespace

std::string LargestDataText() {
  const int n = LargestObservations;
  std::string text;
  text.reserve(static_cast<std::size_t>(n) * 20);
  char line[64];
  for (int i = 0; i < n; ++i) {
    // Standards spread evenly over 100..150: the percent errors keep the skew.
    const double standard = 100.0 + 50.0 * ((i * StandardRankStep) % n) / n;
    const double tested = standard - errorOfRank((i * ErrorRankStep) % n, n);
    std::snprintf(line, sizeof line, "%.3f %.3f\n", standard, tested);
    text += line;
  }
  return text;
}

std::string WholePassAnswers(const std::string& fileName) {
  return fileName + "\n2\nstandard\ntested\n1\n2\n6\n\n3\n3\n\nn\n";
}

void WriteLargestFiles(const std::filesystem::path& directory) {
  const auto write = [](const std::filesystem::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    if (!out.flush()) throw std::runtime_error("cannot write " + path.string());
  };
  write(directory / LargestFileName, LargestDataText());
  write(directory / LargestAnswersName, WholePassAnswers(LargestFileName));
}

const std::filesystem::path& LargestFilesDirectory() {
  struct Directory {
    std::filesystem::path path;
    Directory() {
      std::string pattern = (std::filesystem::temp_directory_path() / "errscope-bench.XXXXXX").string();
      if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a temporary directory");
      path = pattern;
      WriteLargestFiles(path);
    }
    ~Directory() {
      std::error_code ignored;
      std::filesystem::remove_all(path, ignored);
    }
  };
  static const Directory directory;
  return directory.path;
}

}  // namespace errscope::bench

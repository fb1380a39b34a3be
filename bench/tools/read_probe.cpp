// Times the command line's reader alone on a file, for the reading rules'
// cost: read_probe FILE [THREADS [RUNS [slow]]] opens the file (gzip and zstd
// data too), keeps fields 1 and 2 as double and prints "name value" lines:
// the fastest and the median wall time of RUNS readings (default 5) on
// THREADS threads (default 1; 0: one per core), and the observations read.
// With `slow`, every line is read by the slow path (no fast path for lines
// of plain values), for the two measured side by side.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string_view>
#include <vector>

#include "datafile/table_reader.h"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 5) {
    std::fprintf(stderr, "usage: read_probe FILE [THREADS [RUNS [slow]]]\n");
    return 2;
  }
  const unsigned threads = argc > 2 ? static_cast<unsigned>(std::atoi(argv[2])) : 1;
  const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;
  std::vector<double> walls;
  std::size_t observations = 0;
  try {
    for (int run = 0; run < runs; ++run) {
      const auto start = std::chrono::steady_clock::now();
      errscope::TableReader reader(argv[1]);
      errscope::ColumnRequest request;
      request.fields = {1, 2};
      request.threads = threads;
      request.plainLines = !(argc > 4 && std::string_view(argv[4]) == "slow");
      errscope::TableValues values = reader.read(request);
      const errscope::TableColumns<double> columns = values.take<double>();
      observations = values.observations();
      walls.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
      if (columns.values.size() != 2) return 1;
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "read_probe: %s\n", error.what());
    return 1;
  }
  std::sort(walls.begin(), walls.end());
  std::printf("fastest_ms %.1f\nmedian_ms %.1f\nobservations %zu\n", walls.front() * 1e3,
              walls[walls.size() / 2] * 1e3, observations);
  return 0;
}

// Reads Google Benchmark's JSON output and prints one line per benchmark run,
// tab-separated: its name, its real time per iteration in milliseconds, and
// its error message (empty when it ran).  bench/run.sh reads these lines; JSON
// names every field of every run, so nothing depends on which benchmark ran
// first (the CSV reporter takes its counter columns from the first one).
// Usage: bench_results FILE.json
#include <nlohmann/json.hpp>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: bench_results FILE.json\n";
    return 2;
  }
  std::ifstream in(argv[1]);
  const nlohmann::json results = nlohmann::json::parse(in, nullptr, false);
  if (results.is_discarded() || !results.contains("benchmarks")) {
    std::cerr << "bench_results: " << argv[1] << " is not Google Benchmark JSON output\n";
    return 1;
  }
  for (const nlohmann::json& run : results["benchmarks"]) {
    const std::string unit = run.value("time_unit", "ns");
    const double scale = unit == "ns" ? 1e-6 : unit == "us" ? 1e-3 : unit == "s" ? 1e3 : 1;
    const std::string error = run.value("error_occurred", false) ? run.value("error_message", "failed") : "";
    std::printf("%s\t%.9g\t%s\n", run.value("name", "").c_str(), run.value("real_time", 0.0) * scale, error.c_str());
  }
  return 0;
}

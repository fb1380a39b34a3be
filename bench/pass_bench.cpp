// A whole scripted pass in-process: RunSession over a StreamTerminal reading
// the answers of one pass on the largest file and writing its text frames to
// a string.  Budget: under 0.5 s.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <sstream>
#include <string>

#include "console/console.h"
#include "console/stream_terminal.h"
#include "driver/session.h"
#include "support/largest_file.h"

namespace errscope::bench {
namespace {

// Number of result-screen lines that judge a series non-normal.
int nonNormalVerdicts(const std::string& transcript) {
  int count = 0;
  for (std::size_t at = transcript.find("Non-normal"); at != std::string::npos;
       at = transcript.find("Non-normal", at + 1))
    ++count;
  return count;
}

void WholePassStream(benchmark::State& bench) {
  // The typed name is upper-cased and then matched ignoring case within its
  // directory, so it is given relative to the working directory.
  if (::chdir(LargestFilesDirectory().c_str()) != 0) {
    bench.SkipWithError("cannot enter the data directory");
    return;
  }
  const std::string answers = WholePassAnswers(LargestFileName);
  std::string transcript;
  int status = -1;
  for (auto _ : bench) {
    std::istringstream in(answers);
    std::ostringstream out;
    StreamTerminal terminal(in, out);
    Console console(terminal);
    status = RunSession(console);
    terminal.finish(console.screen());
    transcript = std::move(out).str();
  }
  bench.counters["transcript_bytes"] = static_cast<double>(transcript.size());
  if (status != 0) bench.SkipWithError("the pass did not end normally");
  // The result screen is in two frames (at the key wait and after the reply).
  else if (nonNormalVerdicts(transcript) < 2) bench.SkipWithError("a series was judged normal: one jackknife only");
}
BENCHMARK(WholePassStream)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace errscope::bench

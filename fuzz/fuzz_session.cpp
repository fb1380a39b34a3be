// The whole program on arbitrary typed answers: RunSession over the stream
// terminal, in a directory of small data files (some of them hostile).  The
// first byte picks a start of the dialogue (or none), so that the fuzzer
// reaches the later stages as well as the first questions.
//
// Invariants: nothing escapes RunSession; the exit status is 0 or 1; the
// output ends with a frame line (a form feed on a line of its own); the
// output holds no control byte but line feeds and the form feeds of the
// frame lines.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "console/console.h"
#include "console/stream_terminal.h"
#include "absolute_paths.h"
#include "driver/session.h"
#include "fuzz_check.h"

namespace {

using errscope::fuzz::quoted;

// name, contents
const std::pair<const char*, std::string_view> DataFiles[] = {
    {"a.dat", "10 11 12\n20 19 22\n30 33 29\n40 41 44\n50 48 51\n60 66 59\n70 71 73\n"},
    {"b.dat", "x,y,z\n\n1,2,3\n  \n4,5,6\n7, 8 ,9\n\n"},                   // heading and blank lines
    {"c.dat", "1 2\n2 3\n3 4\n4 5\n"},                                     // equal absolute errors
    {"d.dat", "1 2\n0 3\n4 5\n"},                                          // a standard of 0
    {"e.dat", "1e-20 1.0001e-20\n2e-20 2.0003e-20\n3e-20 3e-20\n"},     // spread below single precision
    {"f.dat", "1 NA\n2 3\n4 5\n"},                                         // a missing value
    {"g.dat", std::string_view("\xFF\xFE" "1\0 \0" "2\0", 8)},            // UTF-16
    {"h.dat", "1 2 3\n4 5\n6 7 8\n"},                                      // a short row
};

// Dialogue starts the first byte chooses from (the last: none).
const std::string_view Starts[] = {
    "a.dat\n3\nm\nn\no\n",
    "a.dat\n3\nm\nn\no\n1\n2\n6\n",
    "a.dat\n3\nm\nn\no\n1\n3\n6\n",
    "b.dat\n3\nx\ny\nz\n1\n2\n",
    "c.dat\n2\ns\nt\n1\n2\n6\n",
    "d.dat\n2\ns\nt\n1\n2\n",
    "e.dat\n2\ns\nt\n1\n2\n",
    "f.dat\n2\ns\nt\n",
    "g.dat\n2\n",
    "h.dat\n3\n",
    "",
};

void enterDataDirectory() {
  static const bool ready = [] {
    char pattern[] = "/tmp/errscope-session-XXXXXX";
    const char* dir = ::mkdtemp(pattern);
    if (dir == nullptr || ::chdir(dir) != 0) std::abort();
    for (const auto& [name, contents] : DataFiles) std::ofstream(name, std::ios::binary) << contents;
    return true;
  }();
  (void)ready;
}

void checkOutput(const std::string& output, std::string_view input) {
  const std::string where = "answers " + quoted(input);
  FUZZ_CHECK(output.size() >= 2 && output.compare(output.size() - 2, 2, "\f\n") == 0,
             where + ": the output does not end with a frame line");
  for (std::size_t i = 0; i < output.size(); ++i) {
    const auto c = static_cast<unsigned char>(output[i]);
    if (c == '\f') {
      const bool frameLine = (i == 0 || output[i - 1] == '\n') && i + 1 < output.size() && output[i + 1] == '\n';
      FUZZ_CHECK(frameLine, where + ": a form feed outside a frame line at byte " + std::to_string(i));
      continue;
    }
    FUZZ_CHECK(c == '\n' || (c >= 32 && c != 127),
               where + ": control byte " + std::to_string(c) + " in the output at byte " + std::to_string(i));
  }
}

}  // namespace

// The target works in its own folder: the corpus given by a relative path is
// found there all the same.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  errscope::fuzz::MakePathsAbsolute(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  enterDataDirectory();
  std::string answers;
  if (size > 0) answers = Starts[data[0] % std::size(Starts)];
  if (size > 1) answers.append(reinterpret_cast<const char*>(data + 1), size - 1);

  std::istringstream in(answers);
  std::ostringstream out;
  errscope::StreamTerminal terminal(in, out);
  errscope::Console console(terminal, [] { return 0.0f; });
  int status = -1;
  try {
    status = errscope::RunSession(console);
  } catch (...) {
    FUZZ_CHECK(false, "answers " + errscope::fuzz::quoted(answers) + ": an exception escaped RunSession");
  }
  terminal.finish(console.screen());
  FUZZ_CHECK(status == 0 || status == 1, "answers " + errscope::fuzz::quoted(answers) + ": exit status " + std::to_string(status));
  checkOutput(out.str(), answers);
  return 0;
}

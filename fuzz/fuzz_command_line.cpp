// The command line on arbitrary options and data files: RunCommandLine run
// three times on the same input, with --format csv, json and screen.
//
// Input: the arguments, separated by tabs (those beginning --format left out),
// then a NUL byte, then the bytes of the data file.  Within an argument these names stand for paths in a private
// folder: @data the data file (added as the last argument when no argument
// names it), @out a results file, @svg, @png and @pdf figure files, @dir the
// folder, @fifo a FIFO that nobody reads.
//
// Built as fuzz_limited_command_line (ERRSCOPE_FUZZ_LIMITS), the first byte of
// the input sets limits the runs meet: how many threads may start (0 to 3,
// the rest failing as under a process limit), the --threads asked for (1 to
// 16, before the input's own arguments, which may change it) and a budget of
// memory (1, 8 or 64 MiB allocated at once, or none), beyond which an
// allocation throws std::bad_alloc.  The invariants hold under the limits
// too (no hang, no crash, a status-1 message that begins "errscope:"), but
// for the formats' statuses, which a budget met by one of them may part.
//
// Invariants: the exit status is 0, 1 or 2, or 3 after --by (a group
// failed, the results written as on status 0); a status-1 message begins
// "errscope:", a status-2 message names --help; standard error holds no byte
// below 0x20 but line ends; on status 0 the JSON parses (JSON Lines when
// appended), the CSV is UTF-8 without control bytes and its quotes balance,
// the screen format holds no control byte but line ends and its form feed
// lines, every SVG figure is XML; the three formats end alike (so JSON
// succeeds wherever CSV does); nothing ever opens the FIFO.
#include <expat.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "absolute_paths.h"
#include "cli/run_command_line.h"
#include "fuzz_check.h"

#ifdef ERRSCOPE_FUZZ_LIMITS
#include <malloc.h>

#include <atomic>
#include <new>

#include "core/thread_pool.h"

// Every allocation of operator new counted, so that a budget can refuse one.
namespace {
std::atomic<long> liveBytes{0}, budgetFrom{0}, budget{-1};
std::atomic<int> refused{0};

void* Allocate(std::size_t size) {
  const long left = budget.load();
  if (left >= 0 && liveBytes.load() - budgetFrom.load() + static_cast<long>(size) > left) {
    ++refused;
    throw std::bad_alloc();
  }
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block == nullptr) throw std::bad_alloc();
  liveBytes += static_cast<long>(malloc_usable_size(block));
  return block;
}

void Release(void* block) noexcept {
  if (block == nullptr) return;
  liveBytes -= static_cast<long>(malloc_usable_size(block));
  std::free(block);
}
}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* block) noexcept { Release(block); }
void operator delete[](void* block) noexcept { Release(block); }
void operator delete(void* block, std::size_t) noexcept { Release(block); }
void operator delete[](void* block, std::size_t) noexcept { Release(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { Release(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { Release(block); }
#endif

namespace {

namespace fs = std::filesystem;

// (Named so that std::quoted, found by argument-dependent lookup, stays out.)
std::string Shown(std::string_view bytes) { return errscope::fuzz::quoted(bytes); }


// The private folder, also the working directory, so that an output the
// fuzzer names by a relative path lands there.
const fs::path& Folder() {
  static const fs::path folder = [] {
    std::string pattern = (fs::temp_directory_path() / "errscope-command-line-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr || ::chdir(pattern.c_str()) != 0) std::abort();
    if (::mkfifo((fs::path(pattern) / "fifo").c_str(), 0600) != 0) std::abort();
    return fs::path(pattern);
  }();
  return folder;
}

// The -o file the arguments name (the last one given), if any.
std::string OutputName(const std::vector<std::string>& args) {
  std::string name;
  for (std::size_t k = 0; k < args.size() && args[k] != "--"; ++k) {
    const std::string& a = args[k];
    if ((a == "-o" || a == "--output") && k + 1 < args.size()) name = args[++k];
    else if (a.rfind("--output=", 0) == 0) name = a.substr(9);
    else if (a.rfind("-o", 0) == 0 && a.size() > 2 && a[2] != '-') name = a.substr(2);
  }
  return name;
}

std::string Replaced(std::string arg) {
  const struct {
    std::string_view name, file;
  } names[] = {{"@data", "data.dat"}, {"@out", "out.txt"}, {"@svg", "fig.svg"}, {"@png", "fig.png"},
               {"@pdf", "fig.pdf"},   {"@fifo", "fifo"},   {"@dir", ""}};
  for (const auto& [name, file] : names)
    for (std::size_t at; (at = arg.find(name)) != std::string::npos;)
      arg.replace(at, name.size(), (Folder() / file).string());
  return arg;
}

std::string Contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Everything the last run left, but the data file and the FIFO.
void RemoveOutputs() {
  for (const auto& entry : fs::directory_iterator(Folder())) {
    const std::string name = entry.path().filename().string();
    if (name != "data.dat" && name != "fifo") fs::remove_all(entry.path());
  }
}

// RFC 3629's table of well-formed byte sequences, checked independently of
// the program's own decoder.
bool IsUtf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto b = [&](std::size_t k) { return i + k < s.size() ? static_cast<unsigned char>(s[i + k]) : 0u; };
    const unsigned c = b(0);
    const auto tail = [&](std::size_t k) { return b(k) >= 0x80 && b(k) <= 0xBF; };
    std::size_t n = 0;
    if (c < 0x80) n = 1;
    else if (c >= 0xC2 && c <= 0xDF && tail(1)) n = 2;
    else if (c == 0xE0 && b(1) >= 0xA0 && b(1) <= 0xBF && tail(2)) n = 3;
    else if (((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF) && tail(1) && tail(2)) n = 3;
    else if (c == 0xED && b(1) >= 0x80 && b(1) <= 0x9F && tail(2)) n = 3;
    else if (c == 0xF0 && b(1) >= 0x90 && b(1) <= 0xBF && tail(2) && tail(3)) n = 4;
    else if (c >= 0xF1 && c <= 0xF3 && tail(1) && tail(2) && tail(3)) n = 4;
    else if (c == 0xF4 && b(1) >= 0x80 && b(1) <= 0x8F && tail(2) && tail(3)) n = 4;
    else return false;
    i += n;
  }
  return true;
}

bool IsXml(const std::string& text) {
  XML_Parser parser = XML_ParserCreate(nullptr);
  const bool ok = XML_Parse(parser, text.data(), static_cast<int>(text.size()), 1) == XML_STATUS_OK;
  XML_ParserFree(parser);
  return ok;
}

// The first byte below 0x20 that is not a line end (nor, where allowed, the
// form feed of a form feed line); npos when there is none.
std::size_t ControlByte(std::string_view text, bool formFeedLines) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 || c == '\n') continue;
    if (formFeedLines && c == '\f' && (i == 0 || text[i - 1] == '\n') && i + 1 < text.size() && text[i + 1] == '\n')
      continue;
    return i;
  }
  return std::string_view::npos;
}

struct Run {
  int status = -1;
  std::string err, document;  // the results, from standard output or @out
  bool help = false;          // --help or --version answered
  bool outOfMemory = false;   // the memory budget refused an allocation
};

// The limits of fuzz_limited_command_line, from the input's first byte.
struct Limits {
  int threadStarts = -1;  // -1: no limit
  long memory = -1;       // bytes; -1: no budget
};


Run RunFormat(const char* format, const std::vector<std::string>& args, const std::string& output,
              const Limits& limits = {}) {
  RemoveOutputs();
  std::vector<const char*> argv = {"errscope", "--format", format};
  for (const std::string& a : args) argv.push_back(a.c_str());
  std::ostringstream out, err;
  Run run;
#ifdef ERRSCOPE_FUZZ_LIMITS
  errscope::LimitThreadStartsForTesting(limits.threadStarts);
  refused = 0;
  budgetFrom = liveBytes.load();
  budget = limits.memory;
#else
  (void)limits;
#endif
  run.status = errscope::RunCommandLine(static_cast<int>(argv.size()), argv.data(), out, err, false);
#ifdef ERRSCOPE_FUZZ_LIMITS
  budget = -1;
  errscope::LimitThreadStartsForTesting(-1);
  run.outOfMemory = refused > 0;
#endif
  run.err = err.str();
  run.document = out.str();
  run.help = run.document.rfind("errscope 1.0\n", 0) == 0 || run.document.rfind("Usage: errscope ", 0) == 0;
  // (Read only what a successful run wrote: the name may be the FIFO.)
  if (!output.empty() && (run.status == 0 || run.status == 3) && fs::is_regular_file(output))
    run.document = Contents(output);
  return run;
}

void CheckCommon(const Run& run, bool grouped, const std::string& where) {
  FUZZ_CHECK(run.status >= 0 && run.status <= (grouped ? 3 : 2), where + ": exit status " + std::to_string(run.status));
  if (run.status == 1)
    FUZZ_CHECK(run.err.rfind("errscope:", 0) == 0, where + ": a failure's message is " + Shown(run.err));
  if (run.status == 2)
    FUZZ_CHECK(run.err.find("--help") != std::string::npos, where + ": a usage error's message is " + Shown(run.err));
  const std::size_t control = ControlByte(run.err, false);
  FUZZ_CHECK(control == std::string::npos,
             where + ": a control byte on standard error at " + std::to_string(control) + ": " + Shown(run.err));
}

void CheckJson(const Run& run, bool appended, const std::string& where) {
  if (!appended) {
    FUZZ_CHECK(nlohmann::json::accept(run.document), where + ": the JSON does not parse: " + Shown(run.document));
    return;
  }
  std::istringstream lines(run.document);
  for (std::string line; std::getline(lines, line);)
    FUZZ_CHECK(nlohmann::json::accept(line), where + ": a JSON line does not parse: " + Shown(line));
}

void CheckCsv(const Run& run, const std::string& where) {
  FUZZ_CHECK(IsUtf8(run.document), where + ": the CSV is not UTF-8: " + Shown(run.document));
  FUZZ_CHECK(ControlByte(run.document, false) == std::string::npos,
             where + ": a control byte in the CSV: " + Shown(run.document));
  std::size_t quotes = 0;
  for (const char c : run.document) quotes += c == '"';
  FUZZ_CHECK(quotes % 2 == 0, where + ": the CSV's quotes do not balance: " + Shown(run.document));
}

bool Same(const fs::path& a, const std::string& b) {
  std::error_code error;
  return !b.empty() && fs::equivalent(a, b, error);
}

void CheckFigures(const std::string& output, const std::string& where) {
  for (const auto& entry : fs::directory_iterator(Folder()))
    if (entry.path().extension() == ".svg" && entry.is_regular_file() && !Same(entry.path(), output))
      FUZZ_CHECK(IsXml(Contents(entry.path())), where + ": " + entry.path().filename().string() + " is not XML");
}

}  // namespace

// fontconfig, which cairo asks for the figure's font, keeps its cache for the
// life of the process (as tests/lsan.supp says for the test suite).
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  errscope::fuzz::MakePathsAbsolute(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  Limits limits;
  std::vector<std::string> limitArgs;
#ifdef ERRSCOPE_FUZZ_LIMITS
  if (input.empty()) return 0;
  const auto limitByte = static_cast<unsigned char>(input.front());
  input.remove_prefix(1);
  limits.threadStarts = limitByte % 4;
  limitArgs = {"--threads", std::to_string(1 + (limitByte / 4) % 16)};
  if (limitByte / 64 != 3) limits.memory = (1L << 20) << (limitByte / 64 * 3);  // 1, 8 or 64 MiB
#endif
  const std::size_t split = input.find('\0');
  const std::string_view argText = input.substr(0, split);
  const std::string_view file = split == std::string_view::npos ? std::string_view() : input.substr(split + 1);
  std::ofstream(Folder() / "data.dat", std::ios::binary | std::ios::trunc) << file;

  std::vector<std::string> args = limitArgs;
  bool namesData = false, appended = false, grouped = false;
  for (std::size_t start = 0; !argText.empty() && start <= argText.size();) {
    const std::size_t end = std::min(argText.find('\t', start), argText.size());
    const std::string arg(argText.substr(start, end - start));
    namesData |= arg.find("@data") != std::string::npos;
    appended |= arg == "--append";
    grouped |= arg.rfind("--by", 0) == 0;
    // The format is the harness's; an argument naming another would make the
    // csv run write JSON.
    if (arg.rfind("--format", 0) != 0) args.push_back(Replaced(arg));
    start = end + 1;
  }
  if (!namesData) args.push_back(Replaced("@data"));
  const std::string where = "arguments " + Shown(argText) + ", data file " + Shown(file);

  const std::string output = OutputName(args);
  const Run csv = RunFormat("csv", args, output, limits);
  // Status 3 wrote its results as status 0 does.
  const auto written = [](const Run& run) { return (run.status == 0 || run.status == 3) && !run.help; };
  CheckCommon(csv, grouped, where + ", csv");
  if (written(csv)) CheckCsv(csv, where + ", csv");
  const Run json = RunFormat("json", args, output, limits);
  CheckCommon(json, grouped, where + ", json");
  if (written(json)) CheckJson(json, appended, where + ", json");
  const Run screen = RunFormat("screen", args, output, limits);
  CheckCommon(screen, grouped, where + ", screen");
  if (written(screen)) {
    const std::size_t control = ControlByte(screen.document, true);
    FUZZ_CHECK(control == std::string::npos,
               where + ": a control byte in the screen format at " + std::to_string(control) + ": " +
                   Shown(screen.document));
    CheckFigures(output, where);
  }
  const bool budgetMet = csv.outOfMemory || json.outOfMemory || screen.outOfMemory;
  FUZZ_CHECK(budgetMet || (csv.status == json.status && json.status == screen.status),
             where + ": exit statuses csv " + std::to_string(csv.status) + ", json " + std::to_string(json.status) +
                 ", screen " + std::to_string(screen.status) + "; json said " + Shown(json.err));
  struct stat fifo;
  FUZZ_CHECK(::stat((Folder() / "fifo").c_str(), &fifo) == 0 && S_ISFIFO(fifo.st_mode), where + ": the FIFO is gone");
  return 0;
}

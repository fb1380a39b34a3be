// Every errscope example the documents show runs as shown: the examples of
// the built program's --help, the commands of the README and the manual (the
// lines "$ …" of their code blocks) and the man page's (the errscope lines of
// its .nf blocks), each run by the shell in a copy of the examples folder
// beside build/errscope, exit status 0, and where a document shows output,
// that output (an output that begins with a line "…" shows only the end of it).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/scenario.h"
#include "support/temp_dir.h"

namespace errscope::testing {
namespace {

namespace fs = std::filesystem;

struct Example {
  std::string where;    // the document and its line
  std::string command;  // as shown
  std::string output;   // as shown; empty when none is shown
};

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string fileText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Standard output of `sh -c command` in `directory`, and its exit status.
std::pair<int, std::string> shell(const std::string& command, const fs::path& directory, const fs::path& bin) {
  const std::string line = "cd '" + directory.string() + "' && PATH='" + bin.string() + "':\"$PATH\" && " + command;
  FILE* pipe = ::popen(line.c_str(), "r");
  std::string out;
  std::array<char, 4096> buffer;
  for (std::size_t got; (got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0;) out.append(buffer.data(), got);
  const int status = ::pclose(pipe);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

std::vector<Example> helpExamples(const std::string& help) {
  std::vector<Example> examples;
  bool inExamples = false;
  for (const std::string& line : linesOf(help)) {
    if (line.rfind("Examples", 0) == 0) inExamples = true;
    else if (inExamples && line.rfind("  errscope ", 0) == 0) examples.push_back({"--help", line.substr(2), ""});
    else if (inExamples && line.empty()) inExamples = false;
  }
  return examples;
}

// "    $ command" in an indented code block; the indented lines after it, to the
// next command or the end of the block, are its output.
std::vector<Example> markdownExamples(const std::string& document, const std::string& name) {
  std::vector<Example> examples;
  const std::vector<std::string> lines = linesOf(document);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].rfind("    $ ", 0) != 0) continue;
    Example e{name + " line " + std::to_string(i + 1), lines[i].substr(6), ""};
    std::vector<std::string> output;
    std::size_t j = i + 1;
    for (; j < lines.size() && lines[j].rfind("    $ ", 0) != 0; ++j) {
      if (!lines[j].empty() && lines[j].rfind("    ", 0) != 0) break;
      output.push_back(lines[j].empty() ? "" : lines[j].substr(4));
    }
    while (!output.empty() && output.back().empty()) output.pop_back();
    for (const std::string& line : output) e.output += line + '\n';
    examples.push_back(e);
    i = j - 1;
  }
  return examples;
}

// The lines of the man page's no-fill blocks that run errscope (its messages,
// "errscope: …", are not commands).
std::vector<Example> manExamples(const std::string& page) {
  std::vector<Example> examples;
  bool noFill = false;
  const std::vector<std::string> lines = linesOf(page);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i] == ".nf") noFill = true;
    if (lines[i] == ".fi") noFill = false;
    if (!noFill || lines[i].find("errscope") == std::string::npos || lines[i].rfind("errscope:", 0) == 0) continue;
    std::string command;
    for (std::size_t k = 0; k < lines[i].size(); ++k)
      if (!(lines[i][k] == '\\' && k + 1 < lines[i].size() && lines[i][k + 1] == '-')) command += lines[i][k];
    examples.push_back({"doc/errscope.1 line " + std::to_string(i + 1), command, ""});
  }
  return examples;
}

TEST(Examples, EveryExampleShownRunsAsShown) {
  TempDir root;
  fs::create_directory(root.path() / "build");
  fs::create_symlink(ERRSCOPE_BINARY, root.path() / "build" / "errscope");
  fs::copy(examplesDir(), root.path() / "examples");
  const fs::path bin = root.path() / "build", examples = root.path() / "examples";

  std::vector<Example> all = helpExamples(shell("errscope --help", examples, bin).second);
  const std::size_t fromHelp = all.size();
  for (const char* document : {"README.md", "doc/manual.md"})
    for (const Example& e : markdownExamples(fileText(fs::path(ERRSCOPE_SOURCE_DIR) / document), document))
      all.push_back(e);
  for (const Example& e : manExamples(fileText(fs::path(ERRSCOPE_SOURCE_DIR) / "doc/errscope.1"))) all.push_back(e);
  EXPECT_GE(fromHelp, 3u);
  EXPECT_GE(all.size(), fromHelp + 10);

  std::size_t withOutput = 0;
  for (const Example& e : all) {
    SCOPED_TRACE(e.where + ": " + e.command);
    std::string command = e.command;
    // The dialogue, started without arguments, is given the answers the text
    // describes: those of examples/trees.answers.
    if (command.size() >= 8 && command.compare(command.size() - 8, 8, "errscope") == 0) command += " < trees.answers";
    const bool shipped = std::any_of(fs::directory_iterator(fs::path(ERRSCOPE_SOURCE_DIR) / "examples"), fs::directory_iterator(),
                                     [&](const fs::directory_entry& file) {
                                       return command.find(file.path().filename().string()) != std::string::npos;
                                     });
    EXPECT_TRUE(shipped) << "each example runs on the shipped data";
    const bool fromRoot = command.rfind("cd examples", 0) == 0;
    const auto [status, out] = shell(command, fromRoot ? root.path() : examples, bin);
    EXPECT_EQ(status, 0);
    if (e.output.rfind("…\n", 0) == 0) {
      const std::string end = e.output.substr(4);
      EXPECT_TRUE(out.size() >= end.size() && out.compare(out.size() - end.size(), end.size(), end) == 0) << out;
    } else if (!e.output.empty()) {
      ++withOutput;
      EXPECT_EQ(out, e.output);
    }
  }
  EXPECT_GE(withOutput, 3u) << "the manual shows the screen, JSON and CSV output";
}

}  // namespace
}  // namespace errscope::testing

// --format html in a real browser: headless Chromium prints the page to PDF
// and the text read back from it (pdftotext) holds every number of the same
// run's JSON; one analysis prints on one or two A4 pages (pdfinfo); the page
// passes HTML Tidy; it names the file's SHA-256 (sha256sum's); it reaches
// for nothing outside itself; and its size stays bounded at 10^6
// observations.  Each outside program runs under `timeout`, so that none can
// hang the suite.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <filesystem>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli_run.h"
#include "support/temp_dir.h"

namespace errscope::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

struct Command {
  int status = -1;
  std::string out;
};

// `line` through the shell, under a time limit; its standard output.
Command Shell(const std::string& line, int seconds = 90) {
  Command c;
  FILE* pipe = ::popen(("timeout -k 5 " + std::to_string(seconds) + " " + line).c_str(), "r");
  if (!pipe) return c;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) c.out.append(buffer, n);
  const int status = ::pclose(pipe);
  c.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return c;
}

// Chromium from Debian, headless, with a profile of its own and no network
// of its own making; --no-sandbox only as root, where it will not start
// without it.
Command PrintToPdf(const std::string& page, const std::string& pdf, const fs::path& profile) {
  std::string line = "chromium --headless --disable-gpu --no-first-run --disable-background-networking "
                     "--disable-component-update --disable-sync --no-pdf-header-footer --user-data-dir=" +
                     profile.string();
  if (::geteuid() == 0) line += " --no-sandbox";
  return Shell(line + " --print-to-pdf=" + pdf + " file://" + page + " 2>/dev/null");
}

// Every number of a JSON document: its numbers, and the numbers written in
// its texts are left aside.
void NumbersOf(const json& j, std::vector<double>& numbers) {
  if (j.is_number()) numbers.push_back(j.get<double>());
  if (j.is_structured())
    for (const json& inner : j) NumbersOf(inner, numbers);
}

// The numbers written in a text: each run that strtod reads from a digit,
// or a minus before one.
std::set<double> NumbersIn(const std::string& text) {
  std::set<double> found;
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  for (const char* p = text.c_str(); *p != 0;) {
    if (digit(*p) || (*p == '-' && digit(p[1]))) {
      char* end = nullptr;
      found.insert(std::strtod(p, &end));
      p = end > p ? end : p + 1;
    } else {
      ++p;
    }
  }
  return found;
}

class HtmlReport : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(Shell("sh -c 'command -v chromium pdftotext pdfinfo tidy' >/dev/null").status, 0)
        << "chromium, poppler-utils and tidy are needed (scripts/install-deps.sh test installs them)";
  }

  // The page of `args`, rendered and read back; every number of the same
  // run's JSON must appear in the text.  Returns the page's number of pages.
  int ExpectEveryNumberRendered(std::vector<std::string> args, int status) {
    const std::string page = (dir_.path() / "page.html").string();
    std::vector<std::string> html = args;
    html.insert(html.begin(), {"-q", "--format", "html", "-o", page});
    const CliRun written = runCli(html);
    EXPECT_EQ(written.status, status) << written.err;
    args.insert(args.begin(), {"-q", "--format", "json"});
    const CliRun run = runCli(args);
    EXPECT_EQ(run.status, status) << run.err;
    std::vector<double> numbers;
    NumbersOf(json::parse(run.out), numbers);
    EXPECT_GT(numbers.size(), 50u);

    // Valid for HTML Tidy: no error, no warning.
    const Command tidy = Shell("tidy -q -e " + page + " 2>&1");
    EXPECT_EQ(tidy.status, 0) << tidy.out;

    const std::string pdf = (dir_.path() / "page.pdf").string();
    const Command print = PrintToPdf(page, pdf, dir_.path() / "profile");
    EXPECT_EQ(print.status, 0) << "chromium did not print the page";
    const Command text = Shell("pdftotext -layout " + pdf + " -");
    EXPECT_EQ(text.status, 0);
    const std::set<double> shown = NumbersIn(text.out);
    for (const double n : numbers) EXPECT_TRUE(shown.count(n)) << n << " is not in the rendered text";
    const Command info = Shell("pdfinfo " + pdf);
    EXPECT_NE(info.out.find("(A4)"), std::string::npos) << info.out;
    const std::size_t at = info.out.find("Pages:");
    return at == std::string::npos ? 0 : std::stoi(info.out.substr(at + 6));
  }

  TempDir dir_;
};

TEST_F(HtmlReport, OneAnalysisRendersEveryNumberOnOneOrTwoA4Pages) {
  const std::string trees = std::string(ERRSCOPE_SOURCE_DIR) + "/examples/trees.csv";
  const int pages = ExpectEveryNumberRendered({"-s", "volume", "-t", "predicted", "--agreement", trees}, 0);
  EXPECT_GE(pages, 1);
  EXPECT_LE(pages, 2);
}

TEST_F(HtmlReport, GroupsRenderEveryNumberWithASummary) {
  std::ostringstream text;
  text << "site,s,t\n";
  std::mt19937 random(2);
  for (int i = 0; i < 60; ++i) text << "S" << random() % 3 << ',' << 10 + i << ',' << 10 + i + (random() % 100) / 40.0 << '\n';
  text << "Few,1,1.5\n";
  const std::string file = dir_.write("sites.csv", text.str());
  ExpectEveryNumberRendered({"-s", "s", "-t", "t", "--by", "site", file}, 3);
  std::ifstream in(dir_.path() / "page.html");
  const std::string page((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(page.find("<h2>Summary</h2>"), std::string::npos);
  EXPECT_NE(page.find("<h2>Group: site = Few</h2>"), std::string::npos);
  EXPECT_NE(page.find("Not analysed: An analysis needs at least 3 observations: group &quot;Few&quot; has 1"),
            std::string::npos);
}

TEST_F(HtmlReport, ThePageNamesTheFilesChecksumAndStandsAlone) {
  const std::string trees = std::string(ERRSCOPE_SOURCE_DIR) + "/examples/trees.csv";
  const CliRun run = runCli({"-q", "-s", "volume", "-t", "predicted", "--format", "html", trees});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string digest = Shell("sha256sum " + trees).out.substr(0, 64);
  ASSERT_EQ(digest.size(), 64u);
  EXPECT_NE(run.out.find("<td>" + digest + "</td>"), std::string::npos);
  // Nothing to fetch, nothing to run.
  for (const char* outside : {"<script", " src=", "href=\"http", "<link", "@import", "url(http"})
    EXPECT_EQ(run.out.find(outside), std::string::npos) << outside;
  EXPECT_NE(run.out.find("<svg"), std::string::npos);
  // Only the page pays for the checksum.
  const CliRun other = runCli({"-q", "-s", "volume", "-t", "predicted", "--format", "json", trees});
  EXPECT_TRUE(json::parse(other.out)["file_sha256"].is_null());
  // A page is written whole, never appended.
  EXPECT_EQ(runCli({"-q", "-s", "1", "-t", "2", "--format", "html", "--append", "-o", "x.html", trees}).status, 2);
}

TEST_F(HtmlReport, ThePageStaysSmallAtAMillionObservations) {
  std::mt19937_64 random(3);
  std::normal_distribution<double> error(0, 1);
  std::ostringstream text;
  text.precision(8);
  for (int i = 0; i < 1'000'000; ++i) {
    const double s = 100 + (i % 1000) / 10.0;
    text << s << ' ' << s + error(random) << '\n';
  }
  const std::string file = dir_.write("large.dat", text.str());
  const CliRun run = runCli({"-q", "-s", "1", "-t", "2", "--format", "html", file});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("<svg"), std::string::npos);
  EXPECT_LT(run.out.size(), 2'000'000u) << "the figure's points are binned beyond 5,000";
}

}  // namespace
}  // namespace errscope::testing

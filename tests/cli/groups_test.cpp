// --by: each group's record against a run on the group's rows alone, every
// member equal; the records' order; a failing group among good ones and the
// exit status; every output carrying the group; figure files named by the
// groups; and the same JSON on any number of threads.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "cli_run.h"
#include "core/thread_pool.h"
#include "support/temp_dir.h"

namespace errscope::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

struct Row {
  std::string site;
  double standard, a, b;
};

// Sites interleaved, some values missing ("NA"), one site of two rows.
std::vector<Row> Rows(unsigned seed, int n) {
  std::mt19937_64 random(seed);
  std::normal_distribution<double> error(0.4, 1.2);
  std::uniform_real_distribution<double> level(5, 60);
  const char* sites[] = {"North", "7", "South West", "7.0"};
  std::vector<Row> rows;
  for (int i = 0; i < n; ++i) {
    const double s = level(random);
    rows.push_back({sites[random() % 4], s, s + error(random), 1.01 * s + error(random)});
  }
  rows.insert(rows.begin() + 3, {"Tiny", 10, 10.5, 9.75});
  rows.insert(rows.begin() + 9, {"Tiny", 20, 21, 19.5});
  return rows;
}

std::string Number(double v) {
  std::ostringstream text;
  text.precision(9);
  text << v;
  return text.str();
}

// The file: a heading, then the rows; those of other sites than `only`
// (when given) blank, so that every line keeps its number.
std::string FileOf(const std::vector<Row>& rows, const std::string& only = {}) {
  std::string text = "site,standard,a,b\n";
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Row& r = rows[i];
    if (!only.empty() && r.site != only) {
      text += "\n";
      continue;
    }
    const std::string a = i % 17 == 5 ? "NA" : Number(r.a);
    text += "\"" + r.site + "\"," + Number(r.standard) + "," + a + "," + Number(r.b) + "\n";
  }
  return text;
}

json Without(json record, std::initializer_list<const char*> keys) {
  for (const char* key : keys) record.erase(key);
  return record;
}

TEST(Groups, EachGroupIsTheRunOnItsRowsAlone) {
  TempDir dir;
  const std::vector<Row> rows = Rows(3, 120);
  const std::string all = dir.write("all.csv", FileOf(rows));
  for (const char* precision : {"double", "single"}) {
    SCOPED_TRACE(precision);
    const std::vector<std::string> common = {"-q", "-s", "standard", "-t", "a,b", "--agreement", "--missing",
                                             "skip", "--format", "json", "--precision", precision};
    std::vector<std::string> args = common;
    args.insert(args.end(), {"--by", "site", all});
    const CliRun grouped = runCli(args);
    ASSERT_EQ(grouped.status, 3) << grouped.err;
    const json records = json::parse(grouped.out);
    // In the order first seen, each group's tested fields in their order.
    std::vector<std::string> order;
    for (const Row& r : rows)
      if (std::find(order.begin(), order.end(), r.site) == order.end()) order.insert(order.end(), 2, r.site);
    ASSERT_EQ(records.size(), order.size());
    for (std::size_t k = 0; k < order.size(); ++k) {
      SCOPED_TRACE(order[k]);
      const json& record = records[k];
      EXPECT_EQ(record["group"], order[k]);
      EXPECT_EQ(record["by"], json::parse(R"({"field": 1, "name": "site"})"));
      EXPECT_EQ(record["tested"]["name"], k % 2 == 0 ? "a" : "b");
      if (order[k] == "Tiny") continue;
      EXPECT_TRUE(record["failure"].is_null());
      std::vector<std::string> alone = common;
      alone.push_back(dir.write("alone.csv", FileOf(rows, order[k])));
      const CliRun single = runCli(alone);
      ASSERT_EQ(single.status, 0) << single.err;
      const json expected = json::parse(single.out)[k % 2];
      EXPECT_EQ(Without(record, {"file", "group", "by"}), Without(expected, {"file", "group", "by"}));
    }
  }
}

TEST(Groups, AFailingGroupIsReportedAndTheOthersGoOn) {
  TempDir dir;
  const std::string path = dir.write("g.csv", FileOf(Rows(4, 60)));
  const CliRun csv = runCli({"-q", "-s", "2", "-t", "3", "--by", "1", "--missing", "skip", "--format", "csv", path});
  EXPECT_EQ(csv.status, 3);
  EXPECT_EQ(csv.err,
            "errscope: group \"Tiny\", tested a: An analysis needs at least 3 observations: group \"Tiny\" has 2\n");
  std::istringstream lines(csv.out);
  std::string heading, line;
  std::getline(lines, heading);
  EXPECT_EQ(heading.rfind("file,file_sha256,group,by_field,by_name,failure,observations,", 0), 0u);
  std::vector<std::string> records;
  while (std::getline(lines, line)) records.push_back(line);
  ASSERT_EQ(records.size(), 5u);
  EXPECT_EQ(records[0].rfind(path + ",,North,1,site,,", 0), 0u) << records[0];
  const std::string tiny = path + ",,Tiny,1,site,\"An analysis needs at least 3 observations: group \"\"Tiny\"\" has 2\",,double,";
  EXPECT_EQ(std::count_if(records.begin(), records.end(), [&](const std::string& r) { return r.rfind(tiny, 0) == 0; }), 1);

  const CliRun screen = runCli({"-q", "-s", "2", "-t", "3", "--by", "site", "--missing", "skip", path});
  EXPECT_EQ(screen.status, 3);
  EXPECT_EQ(screen.out.rfind("Group: site = North\n\nERRSCOPE\n", 0), 0u);
  EXPECT_NE(screen.out.find("\f\nGroup: site = Tiny\n\nStandard standard, tested a\nNot analysed: An analysis needs "
                            "at least 3 observations: group \"Tiny\" has 2\n\f\nGroup: site = "),
            std::string::npos)
      << screen.out;

  // Every group fine: status 0.
  const std::string good = dir.write("good.csv", "site,s,t\nA,1,1.5\nB,2,2\nA,3,3.25\nB,4,4.5\nA,5,5\nB,6,6.25\n");
  EXPECT_EQ(runCli({"-q", "-s", "s", "-t", "t", "--by", "site", good}).status, 0);
  // Missing values stop a grouped run as any other, a missing group too.
  const CliRun stopped = runCli({"-q", "-s", "2", "-t", "3", "--by", "site", path});
  EXPECT_EQ(stopped.status, 1);
  EXPECT_NE(stopped.err.find("Missing value \"NA\" in data file line 7, field 3"), std::string::npos) << stopped.err;
  const std::string noGroup = dir.write("n.csv", "site,s,t\nA,1,1.5\n,2,2\nA,3,3.25\nA,5,5\n");
  const CliRun skipped = runCli({"-q", "-s", "s", "-t", "t", "--by", "site", "--missing", "skip", "--format", "json", noGroup});
  EXPECT_EQ(skipped.status, 0) << skipped.err;
  EXPECT_EQ(json::parse(skipped.out)[0]["warnings"], json::parse(R"(["1 observation without a group left out: line 3"])"));
}

TEST(Groups, TheSameJsonOnEveryNumberOfThreads) {
  std::mt19937_64 random(9);
  std::normal_distribution<double> error(0, 1);
  std::ostringstream text;
  text.precision(10);
  // 400 groups of 2 to 300 observations, one of 70,000 that splits its own work.
  for (int i = 0; i < 70'000; ++i) text << "big," << 50 + i % 100 << ',' << 50 + i % 100 + error(random) << '\n';
  for (int g = 0; g < 400; ++g)
    for (int i = 0; i < 2 + g * 3 % 300; ++i) text << "g" << g << ',' << 10 + i << ',' << 10 + i + error(random) << '\n';
  TempDir dir;
  const std::string path = dir.write("t.dat", text.str());
  const auto run = [&](const std::string& threads) {
    return runCli({"-q", "-s", "2", "-t", "3", "--by", "1", "--no-heading", "--agreement", "--format", "json",
                   "--threads", threads, path});
  };
  const CliRun one = run("1");
  ASSERT_EQ(one.status, 3) << one.err;  // the groups of 2 observations fail
  ASSERT_EQ(json::parse(one.out).size(), 401u);
  for (const char* threads : {"2", "3", "7", "15"}) EXPECT_EQ(run(threads).out, one.out) << threads << " threads";
  // A pool that could start only some of its threads, or none, as under a
  // process limit, runs the groups on those it has.
  for (const int starts : {2, 0}) {
    LimitThreadStartsForTesting(starts);
    const CliRun limited = run("7");
    LimitThreadStartsForTesting(-1);
    EXPECT_EQ(limited.out, one.out) << starts << " threads started";
  }
}

TEST(Groups, EachGroupHasAFigureNamedSafelyAndUniquely) {
  TempDir dir;
  const std::string path = dir.write(
      "g.csv", "site,s,t\na/b,1,1.5\na?b,2,2\nA/B,3,3.25\na/b,4,4.5\na?b,5,5\nA/B,6,6.25\n"
               "a/b,7,7.5\na?b,8,8\nA/B,9,9.25\n..,1,1.5\n..,2,2.25\n..,3,3\n");
  const std::string plot = (dir.path() / "fig.svg").string();
  const CliRun run = runCli({"-q", "-s", "s", "-t", "t", "--by", "site", "--plot", plot, path});
  ASSERT_EQ(run.status, 0) << run.err;
  std::vector<std::string> files;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir.path())) files.push_back(entry.path().filename());
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"fig-...svg", "fig-A_B-3.svg", "fig-a_b-2.svg", "fig-a_b.svg", "g.csv"}));
  // With several tested fields, the field's number after the group.
  const std::string four = dir.write("four.csv", "site,s,t,u\na/b,1,1.5,1\nA/B,2,2,2.5\na/b,3,3.25,3\nA/B,4,4.5,4\n"
                                                 "a/b,5,5,5.5\nA/B,6,6.25,6\n");
  const CliRun two = runCli({"-q", "-s", "s", "-t", "3,4", "--by", "site", "--plot", plot, four});
  EXPECT_EQ(two.status, 0) << two.err;
  for (const char* file : {"fig-a_b-3.svg", "fig-a_b-4.svg", "fig-A_B-2-3.svg", "fig-A_B-2-4.svg"})
    EXPECT_TRUE(fs::exists(dir.path() / file)) << file;
}

}  // namespace
}  // namespace errscope::testing

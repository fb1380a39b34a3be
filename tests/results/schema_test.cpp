// The schema is the only list of members: JSON holds exactly its paths, in
// its order, CSV exactly its columns, and an absent group is null as a whole.
#include "results/schema.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sstream>
#include <string>
#include <vector>

#include "analysis/analyse.h"
#include "results/csv_document.h"
#include "results/json_document.h"

namespace errscope {
namespace {

using ordered = nlohmann::ordered_json;

AnalysisResult TreesResult(bool agreement) {
  const std::vector<double> standard = {10.3, 10.3, 10.2, 16.4, 18.8, 19.7, 15.6, 18.2, 22.6, 19.9, 24.2};
  const std::vector<double> tested = {9.9, 11.1, 10.0, 17.3, 18.1, 21.2, 15.0, 19.5, 21.7, 20.9, 25.8};
  AnalysisOptions options;
  options.agreement = agreement;
  const NamedSeries t{{4, "predicted"}, std::span<const double>(tested)};
  return Analyse({{3, "volume"}, std::span<const double>(standard)}, std::span(&t, 1), options).front().result;
}

// The paths of an object's leaves (a null or an array is a leaf), in order.
void LeafPaths(const ordered& j, const std::string& prefix, std::vector<std::string>& paths) {
  for (const auto& [key, value] : j.items()) {
    const std::string path = prefix.empty() ? key : prefix + "." + key;
    if (value.is_object())
      LeafPaths(value, path, paths);
    else
      paths.push_back(path);
  }
}

TEST(Schema, JsonHoldsExactlyTheMembersInTheirOrder) {
  // An analysis of no group has its group's field as one null.
  std::vector<std::string> expected;
  for (const Member& m : ResultMembers())
    if (!m.path.empty() && m.path.rfind("by.", 0) != 0) expected.push_back(m.path);
  expected.insert(std::find(expected.begin(), expected.end(), "failure"), "by");
  const AnalysisResult with = TreesResult(true);
  std::vector<std::string> paths;
  LeafPaths(ordered::parse(JsonDocument({&with, 1})), "", paths);
  EXPECT_EQ(paths, expected);

  // Without the agreement measures their group is one null.
  const AnalysisResult without = TreesResult(false);
  const ordered j = ordered::parse(JsonDocument({&without, 1}));
  EXPECT_TRUE(j.at("agreement").is_null());
  std::vector<std::string> absent;
  for (const std::string& path : expected)
    if (path.rfind("agreement.", 0) != 0) absent.push_back(path);
  absent.insert(std::find(absent.begin(), absent.end(), "left_out.observations"), "agreement");
  paths.clear();
  LeafPaths(j, "", paths);
  EXPECT_EQ(paths, absent);
}

TEST(Schema, CsvHoldsExactlyTheColumnsAndOneCellEach) {
  std::vector<std::string> expected;
  for (const Member& m : ResultMembers()) {
    if (m.column.empty()) continue;
    if (m.type == MemberType::Interval || m.type == MemberType::Intervals) {
      expected.push_back(m.column + "_lower");
      expected.push_back(m.column + "_upper");
    } else {
      expected.push_back(m.column);
    }
  }
  EXPECT_EQ(CsvColumns(), expected);
  for (const bool agreement : {true, false}) {
    const AnalysisResult r = TreesResult(agreement);
    std::istringstream lines(CsvDocument({&r, 1}, true));
    std::string heading, row;
    std::getline(lines, heading);
    std::getline(lines, row);
    // No cell of these results holds a comma or a quote.
    EXPECT_EQ(std::count(row.begin(), row.end(), ','), std::count(heading.begin(), heading.end(), ','));
    EXPECT_EQ(row.find('"'), std::string::npos) << row;
  }
}

TEST(Schema, EveryMemberHasAPlaceAMeaningAndOneName) {
  std::vector<std::string> paths, columns;
  for (const Member& m : ResultMembers()) {
    SCOPED_TRACE(m.path + " " + m.column);
    EXPECT_FALSE(m.path.empty() && m.column.empty());
    EXPECT_FALSE(m.meaning.empty());
    if (!m.path.empty()) {
      EXPECT_EQ(std::count(paths.begin(), paths.end(), m.path), 0);
      paths.push_back(m.path);
    }
    if (!m.column.empty()) {
      EXPECT_EQ(std::count(columns.begin(), columns.end(), m.column), 0);
      columns.push_back(m.column);
    }
  }
}

}  // namespace
}  // namespace errscope

// The library's grouped analysis: each group's results are those of Analyse
// given the group's observations alone, to the bit, in both precisions; a
// group that fails gives a record of why while the others go on; groups
// without a name stop the analysis or are left out as the rule says; and
// the same results on any number of threads.
#include "analysis/analyse_groups.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "analysis/failure.h"
#include "results/json_document.h"

namespace errscope {
namespace {

struct Data {
  std::vector<double> standard, tested, other;
  std::vector<std::uint32_t> groupOf;
  std::vector<std::string> names;
};

// Interleaved groups: "big" and "mid" analysable, "two" of 2 observations,
// "inf" holding an infinite value, "zero" with standards of 0 (the percent
// series without them), each with a few NaN values.
Data Groups(std::size_t big, unsigned seed) {
  std::mt19937_64 random(seed);
  std::normal_distribution<double> error(0.3, 1.5);
  std::uniform_real_distribution<double> level(10, 90);
  Data d;
  d.names = {"big", "mid", "two", "inf", "zero"};
  const std::size_t sizes[] = {big, 37, 2, 12, 15};
  std::vector<std::uint32_t> order;
  for (std::uint32_t g = 0; g < 5; ++g) order.insert(order.end(), sizes[g], g);
  std::shuffle(order.begin() + 1, order.end(), random);  // "big" stays first seen
  for (const std::uint32_t g : order) {
    const double s = g == 4 && d.groupOf.size() % 3 == 0 ? 0 : level(random);
    d.standard.push_back(s);
    d.tested.push_back(s + error(random));
    d.other.push_back(s * 1.02 + error(random));
    d.groupOf.push_back(g);
  }
  for (std::size_t i = 5; i < d.standard.size(); i += 41) d.tested[i] = std::numeric_limits<double>::quiet_NaN();
  for (std::size_t i = 0; i < d.standard.size(); ++i)
    if (d.groupOf[i] == 3) {
      d.other[i] = std::numeric_limits<double>::infinity();
      break;
    }
  return d;
}

std::vector<NamedSeries> Tested(const Data& d) {
  return {{{3, "tested"}, std::span<const double>(d.tested)}, {{4, "other"}, std::span<const double>(d.other)}};
}

std::vector<GroupAnalyses> AnalyseAll(const Data& d, const AnalysisOptions& options) {
  const std::vector<NamedSeries> tested = Tested(d);
  std::vector<GroupAnalyses> all;
  AnalyseGroups({{2, "standard"}, std::span<const double>(d.standard)}, tested, {{1, "site"}, d.groupOf, d.names},
                options, {}, [&](GroupAnalyses& g) {
                  for (Analysis& a : g.analyses) a.series = {}, a.values = {};  // the spans die with the group
                  g.values.clear();
                  all.push_back(std::move(g));
                });
  return all;
}

std::string JsonOf(const GroupAnalyses& g) {
  std::vector<AnalysisResult> results;
  for (const Analysis& a : g.analyses) results.push_back(a.result);
  return JsonDocument(results);
}

TEST(AnalyseGroups, EachGroupIsAnalysedAsItsObservationsAlone) {
  const Data d = Groups(300, 1);
  for (const Precision precision : {Precision::Double, Precision::Single}) {
    SCOPED_TRACE(PrecisionName(precision));
    AnalysisOptions options;
    options.precision = precision;
    options.agreement = true;
    options.missing = MissingValueRule::Skip;
    const std::vector<GroupAnalyses> groups = AnalyseAll(d, options);
    ASSERT_EQ(groups.size(), 5u);
    for (std::size_t g = 0; g < groups.size(); ++g) {
      SCOPED_TRACE(d.names[g]);
      EXPECT_EQ(groups[g].group, g);
      // The group's rows alone, with the lines they had in the whole.
      std::vector<std::size_t> rows;
      for (std::size_t i = 0; i < d.groupOf.size(); ++i)
        if (d.groupOf[i] == g) rows.push_back(i);
      std::vector<double> s, t, o;
      for (const std::size_t i : rows) s.push_back(d.standard[i]), t.push_back(d.tested[i]), o.push_back(d.other[i]);
      const std::vector<NamedSeries> tested = {{{3, "tested"}, std::span<const double>(t)},
                                               {{4, "other"}, std::span<const double>(o)}};
      DataSource alone;
      alone.lineOf = [&](std::size_t i) { return rows[i] + 1; };
      alone.group = GroupLabel{{1, "site"}, d.names[g]};
      try {
        std::vector<AnalysisResult> expected;
        for (const Analysis& a : Analyse({{2, "standard"}, std::span<const double>(s)}, tested, options, alone))
          expected.push_back(a.result);
        EXPECT_FALSE(groups[g].failed);
        EXPECT_EQ(JsonOf(groups[g]), JsonDocument(expected));
      } catch (const AnalysisFailure& failure) {
        // A failing group: a record per tested series, with the reason Analyse gives.
        EXPECT_TRUE(groups[g].failed);
        ASSERT_EQ(groups[g].analyses.size(), 2u);
        for (const Analysis& a : groups[g].analyses) EXPECT_EQ(a.result.failure, failure.text());
      }
    }
    EXPECT_EQ(groups[2].analyses[0].result.failure, "An analysis needs at least 3 observations: group \"two\" has 2");
    EXPECT_EQ(groups[3].analyses[1].result.failure.rfind("A value is infinite", 0), 0u);
    EXPECT_GT(groups[4].analyses[0].result.percentLeftOut.count, 0u);
  }
}

// A failed group's record holds what identifies it and nulls.
TEST(AnalyseGroups, AFailedGroupIsARecordOfWhy) {
  const Data d = Groups(50, 2);
  const std::vector<GroupAnalyses> groups = AnalyseAll(d, {});
  const AnalysisResult& r = groups[2].analyses[1].result;
  EXPECT_EQ(r.group->name, "two");
  EXPECT_EQ(r.group->by.name, "site");
  EXPECT_EQ(r.tested.name, "other");
  const std::string json = JsonDocument({&r, 1});
  for (const char* member : {"\"observations\": null", "\"absolute\": {\n      \"correlation\": null",
                             "\"agreement\": null", "\"two_sided_level\": 0.05", "\"group\": \"two\""})
    EXPECT_NE(json.find(member), std::string::npos) << member << "\n" << json;
}

TEST(AnalyseGroups, TheSameResultsOnAnyNumberOfThreads) {
  // One group large enough to split its own work, many small ones beside it.
  Data d = Groups(70'000, 3);
  for (std::size_t i = 0; i < 3000; ++i) {
    d.standard.push_back(20 + static_cast<double>(i % 97));
    d.tested.push_back(d.standard.back() + static_cast<double>(i % 7) / 3);
    d.other.push_back(d.standard.back() - static_cast<double>(i % 5) / 4);
    d.groupOf.push_back(static_cast<std::uint32_t>(5 + i / 10));
  }
  for (std::size_t g = 5; g < 305; ++g) d.names.push_back("g" + std::to_string(g));
  AnalysisOptions options;
  options.missing = MissingValueRule::Skip;
  options.threads = 1;
  std::string one;
  for (const GroupAnalyses& g : AnalyseAll(d, options)) one += JsonOf(g);
  for (const unsigned threads : {2u, 3u, 7u, 15u}) {
    options.threads = threads;
    std::string many;
    for (const GroupAnalyses& g : AnalyseAll(d, options)) many += JsonOf(g);
    EXPECT_EQ(many, one) << threads << " threads";
  }
}

TEST(AnalyseGroups, ObservationsWithoutAGroupStopOrAreLeftOut) {
  Data d = Groups(40, 4);
  d.groupOf[3] = d.groupOf[9] = NoGroup;
  AnalysisOptions options;
  options.missing = MissingValueRule::Skip;
  try {
    AnalysisOptions stop;
    AnalyseAll(d, stop);
    ADD_FAILURE() << "not refused";
  } catch (const AnalysisFailure& failure) {
    EXPECT_EQ(failure.kind(), FailureKind::Input);
    EXPECT_EQ(failure.text(),
              "A group is missing: the group \"site\" at row 4; skipping missing values leaves such observations out");
  }
  for (const GroupAnalyses& g : AnalyseAll(d, options))
    for (const Analysis& a : g.analyses)
      EXPECT_EQ(a.result.notes, std::vector<std::string>{"2 observations without a group left out: rows 4, 10"});
}

TEST(AnalyseGroups, NumbersTextsInTheOrderFirstSeen) {
  const std::vector<std::optional<std::string_view>> texts = {"b", "a", std::nullopt, "b", "c", "a"};
  const NumberedGroups numbered = NumberGroups(texts.size(), [&](std::size_t i) { return texts[i]; });
  EXPECT_EQ(numbered.names, (std::vector<std::string>{"b", "a", "c"}));
  EXPECT_EQ(numbered.groupOf, (std::vector<std::uint32_t>{0, 1, NoGroup, 0, 2, 1}));
}

TEST(AnalyseGroups, TheOptionsAreRefusedOnceForTheWholeAnalysis) {
  const Data d = Groups(40, 5);
  AnalysisOptions options;
  options.confidence = 0.5;
  EXPECT_THROW(AnalyseAll(d, options), AnalysisFailure);
  std::vector<std::uint32_t> shorter(d.groupOf.begin(), d.groupOf.end() - 1);
  const std::vector<NamedSeries> tested = Tested(d);
  EXPECT_THROW(AnalyseGroups({{2, "standard"}, std::span<const double>(d.standard)}, tested, {{1, "site"}, shorter, d.names},
                             {}, {}, [](GroupAnalyses&) {}),
               AnalysisFailure);
}

}  // namespace
}  // namespace errscope

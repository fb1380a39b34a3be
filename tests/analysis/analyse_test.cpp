// The library's entry point: what it takes, what it refuses and how, what it
// reads in place, where its progress runs, and a standard of 0.
#include "analysis/analyse.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "analysis/failure.h"
#include "results/json_document.h"
#include "stats/error_series.h"

namespace errscope {
namespace {

const std::vector<double> TreesVolume = {10.3, 10.3, 10.2, 16.4, 18.8, 19.7, 15.6, 18.2, 22.6, 19.9, 24.2,
                                         21.0, 21.4, 21.3, 19.1, 22.2, 33.8, 27.4, 25.7, 24.9, 34.5, 31.7,
                                         36.3, 38.3, 42.6, 55.4, 55.7, 58.3, 51.5, 51.0, 77.0};

std::vector<double> Shifted(const std::vector<double>& values, double by) {
  std::vector<double> shifted = values;
  for (double& v : shifted) v += by;
  return shifted;
}

NamedSeries Series(const std::vector<double>& values, const char* name) {
  return {{0, name}, std::span<const double>(values)};
}

std::vector<Analysis> AnalyseOne(const std::vector<double>& standard, const std::vector<double>& tested,
                          AnalysisOptions options = {}) {
  const NamedSeries t = Series(tested, "tested");
  return Analyse(Series(standard, "standard"), std::span(&t, 1), options);
}

std::string Json(const Analysis& analysis) { return JsonDocument({&analysis.result, 1}); }

// The message a refusal carries, and that it is an input failure.
std::string Refusal(const std::vector<double>& standard, const std::vector<double>& tested,
                    const AnalysisOptions& options = {}) {
  try {
    AnalyseOne(standard, tested, options);
  } catch (const AnalysisFailure& failure) {
    EXPECT_EQ(failure.kind(), FailureKind::Input) << failure.text();
    return failure.text();
  }
  ADD_FAILURE() << "not refused";
  return {};
}

TEST(Analyse, TheArithmeticChosenIsTheOneNamed) {
  const std::vector<double> tested = Shifted(TreesVolume, 0.25);
  for (const Precision precision : {Precision::Single, Precision::Double}) {
    AnalysisOptions options;
    options.precision = precision;
    const Analysis a = AnalyseOne(TreesVolume, tested, options).front();
    EXPECT_EQ(a.result.precision, precision);
    EXPECT_EQ(a.series.index(), precision == Precision::Single ? 1u : 2u) << "the series in the arithmetic's type";
  }
  // Every error is −0.25 exactly: a bias of +0.25 as shown, no spread.
  const Analysis a = AnalyseOne(TreesVolume, tested).front();
  EXPECT_EQ(a.result.absolute.bias, 0.25);
  EXPECT_TRUE(a.result.absolute.noSpread);
}

TEST(Analyse, DoublesAreReadInPlaceAndAnythingElseOnce) {
  const std::vector<double> tested = Shifted(TreesVolume, 1);
  const Analysis inPlace = AnalyseOne(TreesVolume, tested).front();
  EXPECT_EQ(inPlace.standardRead, TreesVolume.data());
  EXPECT_EQ(inPlace.testedRead, tested.data());
  AnalysisOptions single;
  single.precision = Precision::Single;
  const Analysis converted = AnalyseOne(TreesVolume, tested, single).front();
  EXPECT_NE(converted.standardRead, TreesVolume.data());
  // Floats given for a single analysis are read in place too.
  std::vector<float> s(TreesVolume.begin(), TreesVolume.end()), t(tested.begin(), tested.end());
  const NamedSeries floats{{0, "tested"}, std::span<const float>(t)};
  const Analysis read = Analyse({{0, "standard"}, std::span<const float>(s)}, std::span(&floats, 1), single).front();
  EXPECT_EQ(read.standardRead, s.data());
  EXPECT_EQ(Json(read), Json(converted)) << "doubles rounded once give the floats' analysis";
}

// The values read stay with the kept series, so that a face can draw the
// figure of arrays it gave as doubles: the copy rounded once to single, or
// without the observations a NaN left out.
TEST(Analyse, TheValuesReadAreKeptWithTheSeries) {
  std::vector<double> tested = Shifted(TreesVolume, 0.1);
  AnalysisOptions single;
  single.precision = Precision::Single;
  const Analysis rounded = AnalyseOne(TreesVolume, tested, single).front();
  const auto& floats = std::get<ValuesRead<float>>(rounded.values);
  ASSERT_EQ(floats.tested.size(), tested.size());
  EXPECT_EQ(static_cast<const void*>(floats.tested.data()), rounded.testedRead);
  for (std::size_t k = 0; k < tested.size(); ++k) EXPECT_EQ(floats.tested[k], static_cast<float>(tested[k])) << k;
  tested[5] = std::numeric_limits<double>::quiet_NaN();
  AnalysisOptions skip;
  skip.missing = MissingValueRule::Skip;
  const Analysis skipped = AnalyseOne(TreesVolume, tested, skip).front();
  const auto& doubles = std::get<ValuesRead<double>>(skipped.values);
  ASSERT_EQ(doubles.standard.size(), TreesVolume.size() - 1);
  EXPECT_EQ(doubles.standard[5], TreesVolume[6]);
  const Analysis inPlace = AnalyseOne(TreesVolume, Shifted(TreesVolume, 1)).front();
  EXPECT_EQ(std::get<ValuesRead<double>>(inPlace.values).standard.data(), TreesVolume.data());
  AnalysisOptions noSeries = skip;
  noSeries.keepSeries = false;
  EXPECT_EQ(AnalyseOne(TreesVolume, tested, noSeries).front().values.index(), 0u);
}

TEST(Analyse, RefusesWhatItCannotAnalyseWithTheMessageAFaceShows) {
  const std::vector<double> tested = Shifted(TreesVolume, 1);
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  std::vector<double> withNan = tested, withInf = tested;
  withNan[4] = nan;
  withInf[2] = -inf;
  const auto option = [](auto set) {
    AnalysisOptions o;
    set(o);
    return o;
  };
  const struct Case {
    const char* name;
    std::vector<double> standard, tested;
    AnalysisOptions options;
    std::string message;
  } cases[] = {
      {"lengths", TreesVolume, {1, 2, 3}, {},
       "The series differ in length: the standard 'standard' holds 31 values, the tested series 'tested' 3"},
      {"too few", {1, 2}, {1, 3}, {}, "An analysis needs at least 3 observations: the values hold 2"},
      {"a NaN", TreesVolume, withNan, {},
       "A value is missing (NaN): the tested series 'tested' at row 5; skipping missing values leaves such "
       "observations out"},
      {"an infinity", TreesVolume, withInf, {}, "A value is infinite: the tested series 'tested' at row 3"},
      {"a normality level off the menu", TreesVolume, tested, option([](AnalysisOptions& o) { o.normalityLevel = .07; }),
       "The normality level must be one of 0, .005, .01, .025, .05, .10, .25, .50, .75, .90, .95, .975, .99, .995: "
       "not 0.070000000000000007"},
      {"a confidence off the menu", TreesVolume, tested, option([](AnalysisOptions& o) { o.confidence = .8; }),
       "The tolerance confidence must be one of .75, .90, .95, .99: not 0.80000000000000004"},
      {"a level of 1", TreesVolume, tested, option([](AnalysisOptions& o) { o.twoSidedLevel = 1; }),
       "The two-sided level must lie between 0 and 1 (0 or less gives .05): not 1"},
      {"a NaN level", TreesVolume, tested, option([nan](AnalysisOptions& o) { o.twoSidedLevel = nan; }),
       "The two-sided level must lie between 0 and 1 (0 or less gives .05): not nan"},
      {"a Deming ratio of 0", TreesVolume, tested, option([](AnalysisOptions& o) { o.demingRatio = 0; }),
       "The Deming ratio must be a positive number: not 0"},
      {"too many threads", TreesVolume, tested, option([](AnalysisOptions& o) { o.threads = 5000; }),
       "At most 1024 threads: not 5000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Refusal(c.standard, c.tested, c.options), c.message);
  }
}

TEST(Analyse, RefusesAFieldAgainstItself) {
  const std::vector<double> values = TreesVolume;
  const NamedSeries same{{3, "volume"}, std::span<const double>(values)};
  try {
    Analyse(same, std::span(&same, 1), {});
    ADD_FAILURE() << "not refused";
  } catch (const AnalysisFailure& failure) {
    EXPECT_EQ(failure.kind(), FailureKind::Input);
    EXPECT_EQ(failure.text(), "the standard and the tested field are the same: field 3");
  }
}

TEST(Analyse, SkippedNaNsLeaveTheirObservationsOut) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  std::vector<double> standard = TreesVolume, tested = Shifted(TreesVolume, 0.5);
  for (std::size_t k = 0; k < tested.size(); ++k) tested[k] += 0.01 * static_cast<double>(k % 7);
  std::vector<double> keptStandard, keptTested;
  for (std::size_t k = 0; k < standard.size(); ++k)
    if (k != 3 && k != 20) keptStandard.push_back(standard[k]), keptTested.push_back(tested[k]);
  standard[3] = nan;
  tested[20] = nan;
  AnalysisOptions skip;
  skip.missing = MissingValueRule::Skip;
  const Analysis skipped = AnalyseOne(standard, tested, skip).front();
  EXPECT_EQ(skipped.result.observations, 29u);
  EXPECT_EQ(skipped.result.leftOut.count, 2u);
  EXPECT_EQ(skipped.result.leftOut.firstLines, (std::vector<std::size_t>{4, 21}));
  Analysis alone = AnalyseOne(keptStandard, keptTested).front();
  alone.result.leftOut = skipped.result.leftOut;
  EXPECT_EQ(Json(skipped), Json(alone));
}

// A missing subject (NoSubject, a reader's missing text) stops the
// analysis naming its row, or is left out as a missing value is, with the
// subjects of the observations kept.
TEST(Analyse, AMissingSubjectStopsOrLeavesItsObservationOut) {
  const std::vector<double> standard = TreesVolume, tested = Shifted(TreesVolume, 0.25);
  std::vector<std::uint32_t> subjects;
  for (std::size_t k = 0; k < standard.size(); ++k) subjects.push_back(static_cast<std::uint32_t>(k % 6));
  subjects[7] = NoSubject;
  AnalysisOptions options;
  options.agreement = true;
  options.subjects = subjects;
  EXPECT_EQ(Refusal(standard, tested, options),
            "A subject is missing: at row 8; skipping missing values leaves such observations out");
  options.missing = MissingValueRule::Skip;
  const Analysis skipped = AnalyseOne(standard, tested, options).front();
  EXPECT_EQ(skipped.result.leftOut.firstLines, (std::vector<std::size_t>{8}));
  ASSERT_TRUE(skipped.result.agreement && skipped.result.agreement->repeatedMeasures);
  EXPECT_EQ(skipped.result.agreement->repeatedMeasures->pairs, 30u);
  std::vector<double> keptStandard = standard, keptTested = tested;
  std::vector<std::uint32_t> keptSubjects = subjects;
  keptStandard.erase(keptStandard.begin() + 7), keptTested.erase(keptTested.begin() + 7);
  keptSubjects.erase(keptSubjects.begin() + 7);
  AnalysisOptions alone;
  alone.agreement = true;
  alone.subjects = keptSubjects;
  Analysis without = AnalyseOne(keptStandard, keptTested, alone).front();
  without.result.leftOut = skipped.result.leftOut;
  EXPECT_EQ(Json(skipped), Json(without));
}

// The same bits on any number of threads, and the progress callback only on
// the thread that called (a binding's interpreter must never be entered from
// a worker).
TEST(Analyse, ThreadsChangeNoBitAndProgressStaysOnTheCallingThread) {
  std::mt19937_64 random(11);
  std::exponential_distribution<double> skewed(0.5);
  std::vector<double> standard(20000), tested(20000);
  for (std::size_t i = 0; i < standard.size(); ++i) standard[i] = 50 + skewed(random), tested[i] = standard[i] + skewed(random);
  AnalysisOptions options;
  options.agreement = true;
  std::set<std::thread::id> callers;
  options.progress = [&](LongStep, std::size_t, std::size_t) { callers.insert(std::this_thread::get_id()); };
  std::string one;
  for (const unsigned threads : {1u, 3u, 4u}) {
    options.threads = threads;
    const std::string json = Json(AnalyseOne(standard, tested, options).front());
    if (one.empty()) one = json;
    EXPECT_EQ(json, one) << threads << " threads";
  }
  EXPECT_EQ(callers, std::set<std::thread::id>{std::this_thread::get_id()});
}

// A standard of 0 has no percent error: the percent series is that of the
// other observations, with their own t value and factor, and the absolute
// series keeps every observation.
TEST(Analyse, AStandardOfZeroLeavesThePercentSeriesOnly) {
  // Whole standards and differences in quarters, so that moving every pair
  // up by 100 leaves each difference exact.
  std::vector<double> standard, tested;
  for (std::size_t k = 0; k < TreesVolume.size(); ++k) {
    standard.push_back(std::round(TreesVolume[k]));
    tested.push_back(standard.back() + 0.5 + 0.25 * static_cast<double>(k % 5));
  }
  std::vector<double> nonZeroStandard, nonZeroTested;
  for (const std::size_t k : {2u, 9u}) standard[k] = 0, tested[k] = 0.5;
  for (std::size_t k = 0; k < standard.size(); ++k)
    if (standard[k] != 0) nonZeroStandard.push_back(standard[k]), nonZeroTested.push_back(tested[k]);
  const AnalysisResult all = AnalyseOne(standard, tested).front().result;
  const AnalysisResult nonZero = AnalyseOne(nonZeroStandard, nonZeroTested).front().result;
  EXPECT_EQ(all.observations, 31u);
  EXPECT_EQ(all.absolute.observations, 31u);
  EXPECT_EQ(all.percent.observations, 29u);
  EXPECT_EQ(all.percentLeftOut.count, 2u);
  EXPECT_EQ(all.percentLeftOut.firstLines, (std::vector<std::size_t>{3, 10}));
  EXPECT_EQ(all.percent.bias, nonZero.percent.bias);
  EXPECT_EQ(all.percent.stdDev, nonZero.percent.stdDev);
  EXPECT_EQ(all.percent.tValue, nonZero.tValue);
  EXPECT_EQ(all.percent.toleranceFactor, nonZero.toleranceFactor);
  EXPECT_EQ(all.percent.predictionHalfWidth, nonZero.percent.predictionHalfWidth);
  // The absolute errors do not depend on where the pairs stand: the same as
  // with every standard moved up by 100 (the differences exact in both).
  const AnalysisResult moved = AnalyseOne(Shifted(standard, 100), Shifted(tested, 100)).front().result;
  EXPECT_EQ(all.absolute.bias, moved.absolute.bias);
  EXPECT_EQ(all.absolute.stdDev, moved.absolute.stdDev);
  EXPECT_EQ(all.tValue, moved.tValue);

  // Fewer than 3 standards other than 0: no percent series at all.
  const AnalysisResult none = AnalyseOne({0, 0, 4, 0}, {1, 2, 3, 4}).front().result;
  EXPECT_FALSE(none.percent.defined);
  EXPECT_TRUE(none.absolute.defined);
  EXPECT_EQ(none.percentLeftOut.count, 3u);
  const std::string json = JsonDocument({&none, 1});
  EXPECT_NE(json.find("\"percent\": {\n    \"correlation\": null,"), std::string::npos) << json;

  // Without the rule, the dialogue's: the analysis stops.
  AnalysisOptions strict;
  strict.percentWithoutZeroStandards = false;
  try {
    AnalyseOne(standard, tested, strict);
    ADD_FAILURE() << "not stopped";
  } catch (const AnalysisFailure& failure) {
    EXPECT_EQ(failure.text(), "Division by zero: the standard is 0 on row 3, so percent errors are undefined");
  }
}

}  // namespace
}  // namespace errscope

namespace errscope {
namespace {

// Memory handed over is written where nothing later reads it, and there
// only: the results are those of the caller's arrays read in place.
TEST(Analyse, HandedOverMemoryIsWrittenOnlyWhereNothingReadsItLater) {
  std::mt19937 random(26);
  std::normal_distribution<double> noise(0, 2);
  std::vector<double> standard(3000), first(3000), second(3000);
  for (std::size_t i = 0; i < standard.size(); ++i) {
    standard[i] = 40 + static_cast<double>(i % 200) * 0.5;
    first[i] = standard[i] + noise(random);
    second[i] = standard[i] * 1.01 + noise(random);
  }
  // The errors by their own formulas (tested in stats/), sorted: where they were written is tested here.
  const auto sortedErrors = [&](const std::vector<double>& tested, bool percent) {
    std::vector<double> errors;
    for (std::size_t i = 0; i < standard.size(); ++i) {
      const double e = AbsoluteError<double>(standard[i], tested[i]);
      errors.push_back(percent ? PercentError<double>(e, standard[i]) : e);
    }
    std::sort(errors.begin(), errors.end());
    return errors;
  };
  const struct Case {
    const char* name;
    bool agreement, keepSeries, sameTwice, zeroStandard, single;
    bool written;  // the tested arrays (but one read twice) and the standard's
  } cases[] = {
      {"nothing reads them later", false, false, false, false, false, true},
      {"the agreement measures read them", true, false, false, false, false, false},
      {"the series are kept", false, true, false, false, false, false},
      {"a zero standard: its percent series read them again", false, false, false, true, false, false},
      {"a single analysis of doubles reads a copy", false, false, false, false, true, false},
      {"one array read as two tested series: the standard's alone", false, false, true, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<double> s = standard, a = first, b = c.sameTwice ? first : second;
    if (c.zeroStandard) s[7] = 0;
    const std::vector<double> sIn = s, aIn = a, bIn = b;
    AnalysisOptions options;
    options.agreement = c.agreement;
    options.keepSeries = c.keepSeries;
    options.precision = c.single ? Precision::Single : Precision::Double;
    const NamedSeries given[] = {{{2, "first"}, std::span<const double>(a)},
                                 {{3, "second"}, std::span<const double>(c.sameTwice ? a : b)}};
    std::vector<std::string> expected;
    for (const Analysis& one : Analyse({{1, "standard"}, std::span<const double>(s)}, given, options))
      expected.push_back(Json(one));
    std::vector<double> spare(s.size() + 5, std::numeric_limits<double>::quiet_NaN());
    HandedOver handed;
    handed.standard = std::span<double>(s);
    handed.tested = {std::span<double>(a), std::span<double>(c.sameTwice ? a : b)};
    handed.spare = std::as_writable_bytes(std::span(spare));
    options.handedOver = &handed;
    std::vector<std::string> got;
    for (const Analysis& one : Analyse({{1, "standard"}, std::span<const double>(s)}, given, options))
      got.push_back(Json(one));
    EXPECT_EQ(got, expected);
    if (c.written) {
      if (c.sameTwice) {
        EXPECT_EQ(a, aIn);
      } else {
        EXPECT_EQ(a, sortedErrors(aIn, false)) << "the first series's absolute errors over its values";
        EXPECT_EQ(b, sortedErrors(bIn, false));
      }
      EXPECT_EQ(s, sortedErrors(c.sameTwice ? aIn : bIn, true)) << "the last series's percent errors over the standard";
      AnalysisOptions kept;
      const std::vector<Analysis> keptSeries =
          Analyse({{1, "standard"}, std::span<const double>(sIn)}, std::span(given, 1), kept);
      const auto& scores = std::get<AnalysisSeries<double>>(keptSeries.front().series).scores;
      EXPECT_TRUE(std::equal(scores.begin(), scores.end(), spare.begin())) << "the normal scores in the spare memory";
    } else {
      EXPECT_EQ(a, aIn);
      EXPECT_EQ(b, bIn);
      EXPECT_EQ(s, sIn);
    }
  }
}

}  // namespace
}  // namespace errscope

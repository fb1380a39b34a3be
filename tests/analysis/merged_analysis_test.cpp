// One analysis from parts (analysis/merged_analysis.h), as a distributed face
// runs it: the inputs' parts give their errors, the sorted series' parts
// their sums, merged in order, and the result is Analyse's on all the values
// within 1e-12 relative in every number, its other members equal; refusals
// carry Analyse's messages with the whole's rows.
#include "analysis/merged_analysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "analysis/failure.h"
#include "results/schema.h"

namespace errscope {
namespace {

// The bound the merged analysis promises (the manual's Python section).
constexpr double Bound = 1e-12;

// The parts of a sorted series cut at `cuts` (empty parts where two cuts meet).
std::vector<std::span<const double>> PartsOf(const std::vector<double>& sorted, const std::vector<std::size_t>& cuts) {
  std::vector<std::span<const double>> parts;
  std::size_t begin = 0;
  for (std::size_t cut : cuts) {
    cut = std::min(cut, sorted.size());
    parts.push_back(std::span(sorted).subspan(begin, cut - begin));
    begin = cut;
  }
  parts.push_back(std::span(sorted).subspan(begin));
  return parts;
}

// The passes of one series over its sorted parts, as the face runs them.
MergedSeries MergedOf(std::vector<double> errors, const std::vector<std::size_t>& cuts,
                      const AnalysisOptions& options) {
  std::sort(errors.begin(), errors.end());
  const std::vector<std::span<const double>> parts = PartsOf(errors, cuts);
  std::vector<std::size_t> firsts;
  std::size_t rank = 0;
  for (const auto& part : parts) firsts.push_back(rank), rank += part.size();
  MergedSeries series;
  MergedMoments& m = series.moments;
  m.count = errors.size();
  std::vector<double> largest;
  for (const auto& part : parts) largest.push_back(PartLargestMagnitude(part));
  m.scale = MergedScale(largest);
  std::vector<DoubleDouble> sums;
  for (const auto& part : parts) sums.push_back(PartScaledSum(part, m.scale));
  m.sum = MergeSums(sums);
  const auto ends = TrimmedEnds(m.count);
  m.trimmedScale = TrimmedScale(errors[ends.first], errors[ends.second]);
  std::vector<CentredSums> centred;
  for (std::size_t k = 0; k < parts.size(); ++k) centred.push_back(PartCentredSums(parts[k], firsts[k], m));
  series.sums = MergeCentred(centred);
  series.distributionFree = MeasuredDistributionFree(m.count, MergedCorrelation(series.sums), options);
  if (!series.distributionFree) return series;
  const double squares = series.sums.squares.value();
  std::vector<DoubleDouble> corrections;
  std::vector<double> values, refitted;
  for (std::size_t k = 0; k < parts.size(); ++k) {
    const JackknifeSums j = PartJackknifeSums(parts[k], firsts[k], m, squares);
    corrections.push_back(j.corrections);
    for (std::size_t r = 0; r < j.refitted.size(); ++r) {
      std::vector<DoubleDouble> leaveOneOut;
      for (std::size_t p = 0; p < parts.size(); ++p)
        leaveOneOut.push_back(PartLeaveOneOutSquares(parts[p], firsts[p], m, j.refitted[r], j.refittedValues[r]));
      values.push_back(j.refittedValues[r]);
      refitted.push_back(MergeSums(leaveOneOut).value());
    }
  }
  series.jackknifeStdDev = MergedJackknifeStdDev(m, squares, MergeSums(corrections), values, refitted);
  return series;
}

void ExpectNear(double merged, double whole) {
  EXPECT_LE(std::fabs(merged - whole), Bound * std::fabs(whole)) << merged << " against " << whole;
}

// Every member of both results: numbers within the bound, the rest equal
// (the agreement measures' lists are absent from both).
void ExpectWithinBound(const AnalysisResult& merged, const AnalysisResult& whole) {
  for (const Member& member : ResultMembers()) {
    SCOPED_TRACE(member.path);
    const MemberValue a = member.value(merged), b = member.value(whole);
    ASSERT_EQ(a.index(), b.index());
    if (const auto* x = std::get_if<double>(&b)) {
      ExpectNear(std::get<double>(a), *x);
    } else if (const auto* i = std::get_if<Interval<double>>(&b)) {
      ExpectNear(std::get<Interval<double>>(a).lower, i->lower);
      ExpectNear(std::get<Interval<double>>(a).upper, i->upper);
    } else if (std::holds_alternative<NumberList>(b) || std::holds_alternative<IntervalList>(b)) {
      EXPECT_TRUE(std::visit([](const auto& v) {
        if constexpr (requires { v.empty(); }) return v.empty();
        return false;
      }, b));
    } else if (const auto* w = std::get_if<std::int64_t>(&b)) {
      EXPECT_EQ(std::get<std::int64_t>(a), *w);
    } else if (const auto* text = std::get_if<std::string>(&b)) {
      EXPECT_EQ(std::get<std::string>(a), *text);
    } else if (const auto* truth = std::get_if<bool>(&b)) {
      EXPECT_EQ(std::get<bool>(a), *truth);
    } else if (const auto* wholes = std::get_if<std::vector<std::int64_t>>(&b)) {
      EXPECT_EQ(std::get<std::vector<std::int64_t>>(a), *wholes);
    } else if (const auto* texts = std::get_if<std::vector<std::string>>(&b)) {
      EXPECT_EQ(std::get<std::vector<std::string>>(a), *texts);
    }
  }
}

struct Case {
  const char* name;
  double offset, spread;
  bool heavyTails, zeros, outlier;
};

TEST(MergedAnalysis, IsAnalyseOnTheWholeWithinTheBound) {
  const Case cases[] = {{"normal errors", 0, 1.5, false, false, false},
                        {"Student t2 errors: the jackknife", 0, 1, true, false, false},
                        {"an offset of 1e8 with a spread of 0.03", -1e8, 0.03, false, false, false},
                        {"zero standards: the percent series of the others", 0, 1, true, true, false},
                        {"one error far from equal ones: leave-one-out squares afresh", 0, 1, false, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::mt19937_64 random(5);
    std::normal_distribution<double> level(40, 12), noise(0.4, c.spread);
    std::student_t_distribution<double> t2(2);
    const std::size_t n = 5003;
    std::vector<double> standard(n), tested(n);
    for (std::size_t i = 0; i < n; ++i) {
      standard[i] = c.outlier ? 10 : level(random);
      tested[i] = standard[i] - c.offset - (c.outlier ? 1 : c.heavyTails ? t2(random) : noise(random));
    }
    if (c.zeros) standard[4] = standard[3000] = 0;
    if (c.outlier) tested[17] = 400;
    AnalysisOptions options;
    options.threads = 1;
    const NamedSeries s{{1, "standard"}, std::span<const double>(standard)};
    const NamedSeries t{{2, "tested"}, std::span<const double>(tested)};
    const AnalysisResult whole = Analyse(s, std::span(&t, 1), options).front().result;

    // The inputs in three parts, one empty.
    std::vector<double> absolute, percent;
    LeftOutObservations zeros;
    for (const auto& [begin, end] : {std::pair<std::size_t, std::size_t>{0, 2000}, {2000, 2000}, {2000, n}}) {
      const NamedSeries ps{s.label, std::span<const double>(standard).subspan(begin, end - begin)};
      const NamedSeries pt{t.label, std::span<const double>(tested).subspan(begin, end - begin)};
      const PartErrors part = ErrorsOfPart(ps, std::span(&pt, 1), options, begin);
      ASSERT_FALSE(part.valueFailure || part.errorFailures[0]);
      absolute.insert(absolute.end(), part.absolute[0].begin(), part.absolute[0].end());
      percent.insert(percent.end(), part.percent[0].begin(), part.percent[0].end());
      zeros.count += part.zeroStandards[0].count;
      zeros.firstLines.insert(zeros.firstLines.end(), part.zeroStandards[0].firstLines.begin(),
                              part.zeroStandards[0].firstLines.end());
    }
    const std::vector<std::size_t> cuts = {1000, 1000, 2500, 4999};
    const AnalysisResult merged = AssembleMergedAnalysis(s, t, options, "", MergedOf(absolute, cuts, options),
                                                         MergedOf(percent, cuts, options), percent.size(), {}, zeros);
    ExpectWithinBound(merged, whole);
    EXPECT_EQ(merged.absolute.method, c.heavyTails || c.outlier ? AccuracyMethod::DistributionFree
                                                                : AccuracyMethod::NormalTheory);
  }
}

TEST(MergedAnalysis, APartsRefusalIsAnalysesWithTheWholesRow) {
  const std::vector<double> standard = {1, 2, 3, 4, 5}, tested = {1.5, NAN, 3.5, INFINITY, 1e308};
  AnalysisOptions options;
  const NamedSeries s{{1, "s"}, std::span<const double>(standard)};
  const NamedSeries t{{2, "t"}, std::span<const double>(tested)};
  const PartErrors stop = ErrorsOfPart(s, std::span(&t, 1), options, 100);
  ASSERT_TRUE(stop.valueFailure);
  EXPECT_EQ(stop.valueFailure->first, 101u);
  EXPECT_EQ(stop.valueFailure->second.rfind("A value is missing (NaN): the tested series 't' at row 102", 0), 0u)
      << stop.valueFailure->second;
  options.missing = MissingValueRule::Skip;
  const PartErrors skip = ErrorsOfPart(s, std::span(&t, 1), options, 100);
  EXPECT_EQ(skip.leftOut.count, 1u);
  EXPECT_EQ(skip.leftOut.firstLines, std::vector<std::size_t>{102});
  ASSERT_TRUE(skip.valueFailure);
  EXPECT_EQ(skip.valueFailure->second, "A value is infinite: the tested series 't' at row 104");
  // Of the values kept, the first whose errors overflow, with its row.
  const std::vector<double> big = {1, 1e308, 2}, negative = {0, -1e308, 1};
  const NamedSeries bs{{1, "s"}, std::span<const double>(big)};
  const NamedSeries bt{{2, "t"}, std::span<const double>(negative)};
  const PartErrors overflow = ErrorsOfPart(bs, std::span(&bt, 1), options, 10);
  EXPECT_EQ(overflow.kept, 3u);  // the whole's count of observations is not cut by the failure
  ASSERT_TRUE(overflow.errorFailures[0]);
  EXPECT_EQ(overflow.errorFailures[0]->first, 11u);
  EXPECT_NE(overflow.errorFailures[0]->second.find("standard - tested on row 12 is beyond the double-precision range"),
            std::string::npos)
      << overflow.errorFailures[0]->second;
}

}  // namespace
}  // namespace errscope

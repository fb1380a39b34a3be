#include "analysis/merged_analysis.h"

#include <algorithm>
#include <cmath>

#include <boost/math/distributions/normal.hpp>

#include "analysis/failure.h"
#include "analysis/steps.h"
#include "core/arith.h"
#include "core/contract.h"
#include "core/fatal_error.h"
#include "stats/accuracy_measures.h"
#include "stats/accurate_measures.h"
#include "stats/centred_moments.h"
#include "stats/exact_normal_scores.h"

namespace errscope {

namespace {

std::span<const double> DoublesOf(const NamedSeries& series) {
  const auto* values = std::get_if<std::span<const double>>(&series.values);
  if (values == nullptr)
    throw AnalysisFailure("A merged analysis reads float64 values", series.label.name, FailureKind::Input);
  return *values;
}

// The library's own message for observation i of the part: Analyse given
// its values three times (the minimum of observations), with the part's row,
// meets the failure the whole frame's analysis meets there.
std::string FailureAt(const NamedSeries& standard, std::span<const NamedSeries> tested,
                      const AnalysisOptions& options, std::size_t i, std::uint64_t row) {
  const auto thrice = [i](const NamedSeries& s) { return std::vector<double>(3, DoublesOf(s)[i]); };
  const std::vector<double> standardValues = thrice(standard);
  std::vector<std::vector<double>> testedValues;
  for (const NamedSeries& t : tested) testedValues.push_back(thrice(t));
  std::vector<NamedSeries> testedSeries;
  for (std::size_t k = 0; k < tested.size(); ++k)
    testedSeries.push_back({tested[k].label, std::span<const double>(testedValues[k])});
  AnalysisOptions alone = options;
  alone.agreement = false;
  alone.keepSeries = false;
  alone.threads = 1;
  alone.subjects = {};
  alone.progress = nullptr;
  alone.parallel = nullptr;
  alone.handedOver = nullptr;
  DataSource source;
  source.lineOf = [row](std::size_t) { return static_cast<std::size_t>(row) + 1; };
  source.linesAreRows = true;
  try {
    Analyse({standard.label, std::span<const double>(standardValues)}, testedSeries, alone, source);
  } catch (const AnalysisFailure& failure) {
    return failure.text();
  }
  throw AnalysisFailure("An observation refused in its part passes alone", "row " + std::to_string(row + 1),
                        FailureKind::Input);
}

void Note(LeftOutObservations& left, std::uint64_t line) {
  if (left.firstLines.size() < LeftOutObservations::LinesKept) left.firstLines.push_back(line);
  ++left.count;
}

// The normal score of rank i (from 0) of n, as FillExactNormalScores gives it.
double ScoreOfRank(std::size_t i, std::size_t n) {
  static const boost::math::normal_distribution<double, NormalScorePolicy> standardNormal;
  const std::size_t half = n / 2;
  if (i < half) return boost::math::quantile(standardNormal, ExactPlottingPosition(i + 1, n));
  if (i >= n - half) return -boost::math::quantile(standardNormal, ExactPlottingPosition(n - i, n));
  return 0;  // the middle of an odd n
}

DoubleDouble MeanOf(const MergedMoments& m) { return Quotient(m.sum, static_cast<double>(m.count)); }

double Deviation(double e, double scale, DoubleDouble mean) { return (e * scale - mean.hi) - mean.lo; }

// The library's analysis steps for `count` errors of one series, measured
// from the merged numbers: what RunAnalysis records for its absolute series.
AnalysisResult SeriesAnalysis(const NamedSeries& standard, const NamedSeries& tested, const AnalysisChoices& choices,
                              const std::string& file, const MergedSeries& series) {
  const std::size_t n = series.moments.count;
  AnalysisResult result = BeginAnalysis<double>(file, standard.label, tested.label, n);
  const MergedCorrelationResult correlation = MergedCorrelation(series.sums);
  result.absolute.r = correlation.r;
  result.absolute.noSpread = correlation.noSpread;
  SingleMatrix table;
  SetCriticalValue<double>(result, choices.normalityReference, table);
  ClassifyErrors(result);
  SetTwoSidedLevel<double>(result, choices.twoSidedLevel);
  const bool distributionFree = result.absolute.method == AccuracyMethod::DistributionFree;
  if (distributionFree != series.distributionFree)
    throw AnalysisFailure("The merged series was measured by another method than its verdict", tested.label.name,
                          FailureKind::Input);
  const double t = result.tValue;
  const MergedMoments& m = series.moments;
  AccuracyMeasures<double> measures;
  if (distributionFree) {
    const auto [first, last] = TrimmedEnds(n);
    const double kept = static_cast<double>(last - first + 1);
    const double bias = Unscaled(Quotient(series.sums.trimmedSum, kept).value(), m.trimmedScale);
    measures = WithHalfWidths<double>(bias, series.jackknifeStdDev, t, static_cast<Ext>(n));
  } else {
    const double bias = Unscaled(MeanOf(m).value(), m.scale);
    const double stdDev = Unscaled(std::sqrt(series.sums.squares.value() / static_cast<double>(n - 1)), m.scale);
    measures = WithHalfWidths<double>(bias, stdDev, t, static_cast<Ext>(n));
  }
  // The kernels measure standard − tested; the result holds the bias as shown.
  result.absolute.bias = -measures.bias;
  result.absolute.stdDev = measures.stdDev;
  result.absolute.confidenceHalfWidth = measures.confidenceHalfWidth;
  result.absolute.predictionHalfWidth = measures.predictionHalfWidth;
  LoadToleranceTable(table, Store(static_cast<Ext>(n)));
  SetToleranceFactor<double>(result, choices.confidenceReference, choices.proportionReference, table);
  FinishErrors<double>(result);
  return result;
}

}  // namespace

PartErrors ErrorsOfPart(const NamedSeries& standard, std::span<const NamedSeries> tested,
                        const AnalysisOptions& options, std::uint64_t firstRow) {
  CheckAnalysisRequest(standard, tested, options);
  if (options.precision != Precision::Double)
    throw AnalysisFailure("A merged analysis is in double precision", "", FailureKind::Input);
  const std::span<const double> s = DoublesOf(standard);
  std::vector<std::span<const double>> t;
  for (const NamedSeries& series : tested) t.push_back(DoublesOf(series));
  PartErrors part;
  part.observations = s.size();
  part.absolute.resize(tested.size());
  part.percent.resize(tested.size());
  part.zeroStandards.resize(tested.size());
  part.errorFailures.resize(tested.size());
  std::vector<std::size_t> kept;
  for (std::size_t i = 0; i < s.size(); ++i) {
    bool missing = std::isnan(s[i]), refused = std::isinf(s[i]);
    for (const std::span<const double> values : t) missing |= std::isnan(values[i]), refused |= std::isinf(values[i]);
    if (refused || (missing && options.missing == MissingValueRule::Stop)) {
      part.valueFailure = {{firstRow + i, FailureAt(standard, tested, options, i, firstRow + i)}};
      return part;
    }
    if (missing)
      Note(part.leftOut, firstRow + i + 1);
    else
      kept.push_back(i);
  }
  part.kept = kept.size();
  for (std::size_t k = 0; k < tested.size(); ++k) {
    for (const std::size_t i : kept) {
      ObservationErrors<double> errors;
      try {
        errors = ComputeObservationErrors<double>(s[i], t[k][i], s[i] != 0);
      } catch (const FatalError&) {
        part.errorFailures[k] = {{firstRow + i, FailureAt(standard, tested.subspan(k, 1), options, i, firstRow + i)}};
        break;
      }
      part.absolute[k].push_back(errors.absolute);
      if (s[i] != 0)
        part.percent[k].push_back(errors.percent);
      else
        Note(part.zeroStandards[k], firstRow + i + 1);
    }
  }
  return part;
}

double PartLargestMagnitude(std::span<const double> part) {
  double largest = 0;
  for (const double e : part) largest = std::max(largest, std::fabs(e));
  return largest;
}

double MergedScale(std::span<const double> largest) {
  const double whole = largest.empty() ? 0 : *std::max_element(largest.begin(), largest.end());
  return ScaleOf(std::span(&whole, 1));
}

DoubleDouble PartScaledSum(std::span<const double> part, double scale) {
  return BlockedSum(part.size(), [&](std::size_t i) { return part[i] * scale; });
}

DoubleDouble MergeSums(std::span<const DoubleDouble> parts) {
  DoubleDouble total;
  for (const DoubleDouble& part : parts) total = Combine(total, part);
  return total;
}

std::pair<std::size_t, std::size_t> TrimmedEnds(std::size_t count) {
  ERRSCOPE_EXPECTS(count >= MinimumRows);
  const std::size_t trim = TrimCountOf(count);
  return {trim, count - trim - 1};
}

double TrimmedScale(double first, double last) {
  const double ends[] = {first, last};
  return ScaleOf(ends);
}

CentredSums PartCentredSums(std::span<const double> sortedPart, std::size_t firstRank, const MergedMoments& m) {
  const DoubleDouble mean = MeanOf(m);
  const std::pair<std::size_t, std::size_t> kept = TrimmedEnds(m.count);
  const std::size_t half = m.count / 2;
  CentredSums sums;
  sums.squares = BlockedSum(sortedPart.size(), [&](std::size_t i) {
    const double d = Deviation(sortedPart[i], m.scale, mean);
    return d * d;
  });
  sums.crossProducts = BlockedSum(sortedPart.size(), [&](std::size_t i) {
    return ScoreOfRank(firstRank + i, m.count) * Deviation(sortedPart[i], m.scale, mean);
  });
  sums.scoreSquares = BlockedSum(sortedPart.size(), [&](std::size_t i) {
    if (firstRank + i >= half) return 0.0;
    const double score = ScoreOfRank(firstRank + i, m.count);
    return score * score;
  });
  sums.trimmedSum = BlockedSum(sortedPart.size(), [&](std::size_t i) {
    const std::size_t rank = firstRank + i;
    return rank >= kept.first && rank <= kept.second ? sortedPart[i] * m.trimmedScale : 0.0;
  });
  return sums;
}

CentredSums MergeCentred(std::span<const CentredSums> parts) {
  CentredSums total;
  for (const CentredSums& part : parts) {
    total.squares = Combine(total.squares, part.squares);
    total.crossProducts = Combine(total.crossProducts, part.crossProducts);
    total.scoreSquares = Combine(total.scoreSquares, part.scoreSquares);
    total.trimmedSum = Combine(total.trimmedSum, part.trimmedSum);
  }
  return total;
}

MergedCorrelationResult MergedCorrelation(const CentredSums& sums) {
  // As CorrelateWithExactScores: r of the centred cross products.
  const double squares = sums.squares.value();
  if (squares == 0) return {1, true};
  const double scoreSquares = 2 * sums.scoreSquares.value();
  return {StoreAs<double>(Ext{sums.crossProducts.value()} / std::sqrt(Ext{scoreSquares} * squares)), false};
}

bool MeasuredDistributionFree(std::size_t count, const MergedCorrelationResult& correlation,
                              const AnalysisOptions& options) {
  const NamedSeries none{{}, std::span<const double>()};
  const AnalysisChoices choices = CheckAnalysisRequest(none, std::span(&none, 1), options);
  AnalysisResult result = BeginAnalysis<double>({}, {}, {}, count);
  result.absolute.r = correlation.r;
  result.absolute.noSpread = correlation.noSpread;
  SingleMatrix table;
  SetCriticalValue<double>(result, choices.normalityReference, table);
  ClassifyErrors(result);
  return result.absolute.method == AccuracyMethod::DistributionFree;
}

JackknifeSums PartJackknifeSums(std::span<const double> sortedPart, std::size_t firstRank, const MergedMoments& m,
                                double squares) {
  // As CentredJackknife, pass by pass; the Q₋ⱼ that cancel are left to
  // PartLeaveOneOutSquares.
  JackknifeSums sums;
  if (squares == 0) return sums;
  const DoubleDouble mean = MeanOf(m);
  const double n = static_cast<double>(m.count), q = squares;
  const double s = std::sqrt(q / (n - 1));
  const double leaveOneOutFactor = n / (n - 1);
  sums.corrections = BlockedSum(sortedPart.size(), [&](std::size_t i) {
    const double d = Deviation(sortedPart[i], m.scale, mean);
    const double d2 = d * d;
    const double qj = q - leaveOneOutFactor * d2;
    if (qj < 0.5 * q) {
      sums.refitted.push_back(firstRank + i);
      sums.refittedValues.push_back(sortedPart[i]);
      return 0.0;
    }
    const double sj = std::sqrt(qj / (n - 2));
    return (n * d2 - q) / ((n - 2) * (s + sj));
  });
  return sums;
}

DoubleDouble PartLeaveOneOutSquares(std::span<const double> sortedPart, std::size_t firstRank,
                                    const MergedMoments& m, std::size_t j, double valueJ) {
  DoubleDouble sum = m.sum;
  Accumulate(sum, -valueJ * m.scale);
  const DoubleDouble mean = Quotient(Normalised(sum.hi, sum.lo), static_cast<double>(m.count - 1));
  return BlockedSum(sortedPart.size(), [&](std::size_t i) {
    if (firstRank + i == j) return 0.0;
    const double d = (sortedPart[i] * m.scale - mean.hi) - mean.lo;
    return d * d;
  });
}

double MergedJackknifeStdDev(const MergedMoments& m, double squares, DoubleDouble corrections,
                             std::span<const double> refittedValues, std::span<const double> refittedSquares) {
  ERRSCOPE_EXPECTS(refittedValues.size() == refittedSquares.size());
  if (squares == 0) return 0;
  const DoubleDouble mean = MeanOf(m);
  const double n = static_cast<double>(m.count), q = squares;
  const double s = std::sqrt(q / (n - 1));
  for (std::size_t k = 0; k < refittedValues.size(); ++k) {
    const double d = Deviation(refittedValues[k], m.scale, mean);
    const double sj = std::sqrt(refittedSquares[k] / (n - 2));
    Accumulate(corrections, (n * d * d - q) / ((n - 2) * (s + sj)));
  }
  return Unscaled(s + Quotient(corrections, n).value(), m.scale);
}

AnalysisResult AssembleMergedAnalysis(const NamedSeries& standard, const NamedSeries& tested,
                                      const AnalysisOptions& options, const std::string& file,
                                      const MergedSeries& absolute, const std::optional<MergedSeries>& percent,
                                      std::size_t percentCount, const LeftOutObservations& leftOut,
                                      const LeftOutObservations& zeroStandards) {
  const AnalysisChoices choices = CheckAnalysisRequest(standard, std::span(&tested, 1), options);
  AnalysisResult result = SeriesAnalysis(standard, tested, choices, file, absolute);
  if (percent) {
    result.percent = SeriesAnalysis(standard, tested, choices, file, *percent).absolute;
  } else {
    result.percent = SeriesResult{};
    result.percent.defined = false;
    result.percent.observations = percentCount;
  }
  result.leftOut = leftOut;
  result.percentLeftOut = zeroStandards;
  return result;
}

void CarrySampledAgreement(AnalysisResult& whole, const AnalysisResult& sample, std::size_t sampled,
                           std::size_t rows, std::uint64_t seed) {
  ERRSCOPE_EXPECTS(sample.agreement.has_value());
  whole.agreement = sample.agreement;
  whole.notes.push_back("the agreement measures are those of a random sample of " + std::to_string(sampled) +
                        " of the " + std::to_string(rows) + " rows (seed " + std::to_string(seed) +
                        "): Kendall's tau and Passing-Bablok need every pair of observations");
}

}  // namespace errscope

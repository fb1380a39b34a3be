#include "results/screen_document.h"

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>

#include "analysis/agreement.h"
#include "analysis/rules.h"
#include "report/result_screen.h"
#include "screen/cp437.h"
#include "screen/screen.h"

namespace errscope {

namespace {

// "2 observations left out for a missing value: lines 4, 9": `place` is
// "line" for a file, "row" for arrays.
std::string Sentence(const LeftOutObservations& left, const std::string& why, const std::string& place) {
  if (left.count == 0) return {};
  std::string text = std::to_string(left.count) + (left.count == 1 ? " observation" : " observations") + " " + why +
                     ": " + place + (left.count == 1 ? " " : "s ");
  for (std::size_t k = 0; k < left.firstLines.size(); ++k) text += (k ? ", " : "") + std::to_string(left.firstLines[k]);
  if (left.firstLines.size() < left.count) text += ", …";
  return text;
}

std::string PlaceWord(const AnalysisResult& result) { return result.file.empty() ? "row" : "line"; }

// The agreement block's numbers, to seven significant digits as the result
// screen shows its own (JSON and CSV give every digit).
class AgreementLines {
 public:
  explicit AgreementLines(std::ostream& out) : out_(out) {}
  static std::string Number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.7g", v);
    return text;
  }
  std::string Range(const Interval<double>& b) const { return "[" + Number(b.lower) + ", " + Number(b.upper) + "]"; }
  std::string P(double p) const { return "p = " + Number(p); }
  void Line(const std::string& text) { out_ << text << '\n'; }

 private:
  std::ostream& out_;
};

void WriteRegressions(AgreementLines& l, const AgreementResult& a) {
  const std::string undefined = "not defined for these data";
  if (a.deming.defined)
    l.Line("Deming regression (lambda " + l.Number(a.demingRatio) + "): tested = " + l.Number(a.deming.intercept) +
           " + " + l.Number(a.deming.slope) + " x standard" +
           (a.deming.intervalsDefined ? "; slope " + l.Range(a.deming.slopeInterval) + ", intercept " +
                                            l.Range(a.deming.interceptInterval)
                                      : ""));
  else
    l.Line("Deming regression: " + undefined);
  const auto& pb = a.passingBablok;
  if (pb.defined) {
    l.Line("Passing-Bablok regression: tested = " + l.Number(pb.intercept) + " + " + l.Number(pb.slope) +
           " x standard" +
           (pb.intervalsDefined ? "; slope " + l.Range(pb.slopeInterval) + ", intercept " + l.Range(pb.interceptInterval)
                                : ""));
    l.Line("  Cusum test of linearity: H = " + l.Number(pb.cusumStatistic) + ", critical " + l.Number(pb.cusumCritical) +
           ", " + l.P(pb.cusumPValue) + (pb.linear ? ": linear" : ": not linear"));
  } else {
    l.Line("Passing-Bablok regression: " + undefined);
  }
}

// Linnet's iteration, the decision levels and the bootstrap, after the regressions.
void WriteRegressionExtras(AgreementLines& l, const AgreementResult& a) {
  if (a.demingWeighting == DemingWeighting::Weighted) {
    const auto& w = a.weightedDeming;
    l.Line(std::string("  Deming weighted for errors proportional to the level (Linnet): ") +
           (w.converged ? "settled after " + std::to_string(w.fits) + " fits" +
                              (a.deming.intervalsDefined
                                   ? std::string("; jackknife ") + (w.refitted ? "refitted" : "with the weights held")
                                   : "")
            : w.nonPositiveLevel ? "not defined: a level is not positive"
                                 : "did not settle within " + std::to_string(w.fits) + " fits"));
  }
  const auto& d = a.decisionLevels;
  const auto& b = a.bootstrap;
  const auto bootRange = [&](const std::vector<std::optional<Interval<double>>>& list, std::size_t k) {
    if (!b.done) return std::string();
    return ", BCa " + (k < list.size() && list[k] ? l.Range(*list[k]) : std::string("not defined"));
  };
  if (!d.levels.empty()) l.Line("Bias at the decision levels (tested - standard):");
  for (std::size_t k = 0; k < d.levels.size(); ++k) {
    const auto one = [&](const char* name, const AgreementResult::LevelBiases& biases,
                         const std::vector<std::optional<Interval<double>>>& boot) {
      if (!biases.defined) return std::string(name) + " not defined";
      const auto& interval = biases.intervalsDefined ? biases.intervals[k] : std::nullopt;
      return std::string(name) + " " + l.Number(biases.bias[k]) + (interval ? " " + l.Range(*interval) : "") +
             bootRange(boot, k);
    };
    const auto& pb = d.passingBablok;
    l.Line("  at " + l.Number(d.levels[k]) + ": " + one("least squares", d.leastSquares, b.leastSquaresBias) + "; " +
           one("Deming", d.deming, b.demingBias) + "; Passing-Bablok " +
           (!pb.defined ? std::string("not defined")
                        : l.Number(pb.bias[k]) + (!b.done ? std::string()
                                                  : pb.intervals[k] ? ", BCa " + l.Range(*pb.intervals[k])
                                                                    : std::string(", BCa not defined"))));
  }
  if (!b.done) return;
  const auto range = [&](const std::optional<Interval<double>>& i) { return i ? l.Range(*i) : "not defined"; };
  l.Line("Bootstrap (" + std::to_string(b.resamples) + " resamples, seed " + std::to_string(b.seed) +
         "), BCa intervals:");
  l.Line("  Passing-Bablok slope " + range(b.passingBablokSlope) + ", intercept " + range(b.passingBablokIntercept));
  l.Line("  Deming slope " + range(b.demingSlope) + ", intercept " + range(b.demingIntercept) + "; concordance " +
         range(b.concordance));
}

// "standard" or "mean", as the block's lines name the level.
std::string LevelWord(const AgreementResult& a) {
  return a.against == DifferenceReference::Standard ? "standard" : "mean";
}

std::string AgreementHeading(const AnalysisResult& r) {
  return "AGREEMENT: differences tested - standard, against the " + LevelWord(*r.agreement) + "; intervals " +
         AgreementLines::Number(100 * (1 - r.agreement->level)) + " %";
}

// The normal limits on the scale of --difference, the pairs it leaves out.
void WriteScaledLimits(AgreementLines& l, const AgreementResult& a) {
  const auto& loa = a.limits;
  const std::string of = a.against == DifferenceReference::Standard ? "the standard" : "the mean of both";
  if (loa.scale == DifferenceScale::Absolute) {
    l.Line("Limits of agreement: " + l.Number(loa.bias) + " -/+ " + l.Number(loa.z) + " x " +
           l.Number(loa.standardDeviation) + " = " + l.Number(loa.lower) + " to " + l.Number(loa.upper));
  } else if (loa.scale == DifferenceScale::Percent) {
    l.Line("Limits of agreement (percent of " + of + "): " + l.Number(loa.bias) + " -/+ " + l.Number(loa.z) + " x " +
           l.Number(loa.standardDeviation) + " = " + l.Number(loa.lower) + " % to " + l.Number(loa.upper) + " %");
  } else {
    l.Line("Limits of agreement (ratio tested / standard): geometric mean " + l.Number(loa.bias) +
           ", SD of log ratios " + l.Number(loa.standardDeviation) + ": " + l.Number(loa.lower) + " to " +
           l.Number(loa.upper));
  }
  if (loa.leftOut > 0)
    l.Line("  " + std::to_string(loa.leftOut) + (loa.leftOut == 1 ? " pair" : " pairs") + " left out: " +
           (loa.scale == DifferenceScale::Percent ? of + " is 0" : "a value is not positive"));
}

// The limits beyond the normal ones: by level, non-parametric, by subject.
void WriteOtherLimits(AgreementLines& l, const AgreementResult& a) {
  const std::string undefined = "not defined for these data", level = LevelWord(a);
  const auto line = [&](const AgreementResult::LimitsByLevel::Line& f) {
    return l.Number(f.intercept) + (f.slope < 0 ? " - " : " + ") + l.Number(std::fabs(f.slope)) + " x " + level;
  };
  const auto& byLevel = a.limitsByLevel;
  if (byLevel.defined) {
    l.Line("Limits by level (regression): bias = " + line(byLevel.bias) + ", SD = " + line(byLevel.standardDeviation));
    l.Line("  limits " + line(byLevel.lower) + " to " + line(byLevel.upper));
  } else {
    l.Line("Limits by level (regression): " + undefined);
  }
  const auto& np = a.nonparametricLimits;
  if (np.defined) {
    const auto quantile = [&](const AgreementResult::NonparametricLimits::Quantile& q) {
      return l.Number(q.value) + (q.intervalDefined ? " " + l.Range(q.interval) + " (" +
                                                          l.Number(100 * q.coverage) + " %)"
                                                    : " (unbounded)");
    };
    l.Line("Non-parametric limits: " + quantile(np.lower) + " to " + quantile(np.upper));
    if (!np.lower.intervalDefined || !np.upper.intervalDefined)
      l.Line("  no order statistic bounds an interval below " + std::to_string(np.pairsToBound) + " pairs");
    if (np.normalLimitsSupported)
      l.Line(*np.normalLimitsSupported ? "  the differences are normal: the normal limits hold"
                                       : "  the differences are not normal: read the non-parametric limits");
    else
      l.Line("  no normality verdict for these differences: the analysis judges the absolute and percent errors");
  } else {
    l.Line("Non-parametric limits: " + undefined);
  }
  if (!a.repeatedMeasures) return;
  const auto& m = *a.repeatedMeasures;
  const std::string head = "Repeated measures (" + std::string(ReplicateModelName(m.replicates)) + ", " +
                           std::to_string(m.subjects) + " subjects, " + std::to_string(m.pairs) + " pairs)";
  if (!m.defined) {
    l.Line(head + ": " + undefined);
    return;
  }
  l.Line(head + ": bias " + l.Number(m.bias) + " " + l.Range(m.biasInterval) + ", SD " +
         l.Number(m.standardDeviation) + " (variances between " + l.Number(m.betweenVariance) + ", within " +
         (m.withinDefined ? l.Number(m.withinVariance) : std::string("none")) + ")");
  l.Line("  limits " + l.Number(m.lower) + " " + l.Range(m.lowerInterval) + " to " + l.Number(m.upper) + " " +
         l.Range(m.upperInterval));
}

void WriteAgreement(std::ostream& out, const AnalysisResult& r) {
  const AgreementResult& a = *r.agreement;
  AgreementLines l(out);
  const std::string undefined = "not defined for these data";
  l.Line("");
  l.Line(AgreementHeading(r));
  const auto& pbias = a.proportionalBias;
  if (pbias.defined)
    l.Line("Proportional bias: difference = " + l.Number(pbias.intercept) + " + " + l.Number(pbias.slope) + " x " +
           LevelWord(a) + "; slope " + l.Range(pbias.slopeInterval) + ", " + l.P(pbias.pValue) +
           (pbias.significant ? ": the difference changes with the " + LevelWord(a) : ": none shown"));
  else
    l.Line("Proportional bias: " + undefined);
  const auto& h = a.heteroscedasticity;
  if (h.defined)
    l.Line("Heteroscedasticity: Kendall's tau of |difference| and " + LevelWord(a) + " " + l.Number(h.tau) + ", " +
           l.P(h.pValue) +
           (!h.significant ? ": none shown"
            : h.tau > 0    ? ": the errors grow with the " + LevelWord(a) + "; read the PERCENT column"
                           : ": the errors shrink as the " + LevelWord(a) + " grows"));
  else
    l.Line("Heteroscedasticity: " + undefined);
  const auto& loa = a.limits;
  if (loa.defined) {
    WriteScaledLimits(l, a);
    l.Line("  lower limit " + l.Range(loa.lowerExact) + " exact, " + l.Range(loa.lowerApproximate) + " approximate");
    l.Line("  upper limit " + l.Range(loa.upperExact) + " exact, " + l.Range(loa.upperApproximate) + " approximate");
  } else {
    l.Line("Limits of agreement: " + undefined);
  }
  WriteOtherLimits(l, a);
  const auto& c = a.concordance;
  if (c.defined)
    l.Line("Concordance (Lin): " + l.Number(c.rho) + (c.intervalDefined ? " " + l.Range(c.interval) : "") +
           (c.factorsDefined ? "; precision r " + l.Number(c.pearson) + ", accuracy C_b " + l.Number(c.accuracy) : ""));
  else
    l.Line("Concordance (Lin): " + undefined);
  WriteRegressions(l, a);
  WriteRegressionExtras(l, a);
}

}  // namespace

std::string GroupLine(const AnalysisResult& result) {
  if (!result.group) return {};
  return "Group: " + (result.group->by.name.empty() ? "" : result.group->by.name + " = ") + result.group->name;
}

std::vector<std::string> AgreementSentences(const AnalysisResult& result) {
  if (!result.agreement) return {};
  std::ostringstream out;
  WriteAgreement(out, result);
  std::vector<std::string> lines;
  std::istringstream in(out.str());
  for (std::string line; std::getline(in, line);) {
    const std::size_t start = line.find_first_not_of(' ');
    if (start != std::string::npos && line != AgreementHeading(result)) lines.push_back(line.substr(start));
  }
  return lines;
}

std::string LeftOutSentence(const AnalysisResult& result) {
  return Sentence(result.leftOut, "left out for a missing value", PlaceWord(result));
}

std::string PercentLeftOutSentence(const AnalysisResult& result) {
  return Sentence(result.percentLeftOut, "with a standard of 0 left out of the percent errors", PlaceWord(result));
}

std::string ScreenDocument(std::span<const AnalysisResult> results) {
  std::ostringstream out;
  bool first = true;
  for (const AnalysisResult& result : results) {
    if (!first) out << "\f\n";
    first = false;
    if (result.group) out << cp437::GlyphsOf(GroupLine(result)) << "\n\n";
    if (!result.failure.empty()) {
      out << cp437::GlyphsOf("Standard " + result.standard.name + ", tested " + result.tested.name) << '\n'
          << cp437::GlyphsOf("Not analysed: " + result.failure) << '\n';
      continue;
    }
    Screen screen;
    DrawResultScreen(screen, result, ResultScreenUse::CommandLine);
    for (int row = 1; row < screen.row(); ++row) out << cp437::GlyphsOf(screen.rowText(row)) << '\n';
    // In single precision the rows are the dialogue's result screen and
    // nothing else; double precision, which the dialogue never uses, says so.
    if (result.precision == Precision::Double) out << "\nPrecision: double\n";
    if (result.singleBeyondDialogue) out << "\n" << SinglePrecisionWarning << "\n";
    if (result.beyondSimulatedRows) out << "\n" << BeyondSimulatedRowsWarning << "\n";
    for (const std::string& note : result.notes) out << "\n" << cp437::GlyphsOf(note) << "\n";
    if (result.leftOut.count > 0) out << "\n" << LeftOutSentence(result) << "\n";
    if (result.percentLeftOut.count > 0) out << "\n" << PercentLeftOutSentence(result) << "\n";
    if (!result.percent.defined) out << "\n" << PercentNotDefined << "\n";
    if (result.agreement) WriteAgreement(out, result);
  }
  return out.str();
}

}  // namespace errscope

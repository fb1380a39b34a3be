#include "results/schema.h"

#include <algorithm>
#include <iterator>
#include <tuple>
#include <utility>

#include "analysis/agreement.h"
#include "analysis/menus.h"
#include "analysis/rules.h"

namespace errscope {

namespace {

using R = const AnalysisResult&;
using Value = MemberValue;
using Getter = std::function<Value(R)>;

Value Whole(std::size_t n) { return static_cast<std::int64_t>(n); }
Value Lines(const std::vector<std::size_t>& lines) {
  std::vector<std::int64_t> out(lines.begin(), lines.end());
  return out;
}
Value If(bool defined, Value value) { return defined ? std::move(value) : Value{}; }
Value TextOrNone(const std::string& text) { return text.empty() ? Value{} : Value{text}; }
Value FieldNumber(const FieldLabel& f) { return f.number > 0 ? Whole(static_cast<std::size_t>(f.number)) : Value{}; }

// The members in order.  Those added while `identifying` is off are null in
// the record of a group whose analysis failed, which holds only what
// identifies it.
class Table {
 public:
  void identifying(bool on) { identifying_ = on; }
  void add(std::string path, std::string column, MemberType type, std::string meaning, Getter value) {
    if (!identifying_) value = [value = std::move(value)](R r) { return r.failure.empty() ? value(r) : Value{}; };
    members_.push_back({std::move(path), std::move(column), type, std::move(meaning), std::move(value)});
  }
  std::vector<Member> members() && { return std::move(members_); }

 private:
  std::vector<Member> members_;
  bool identifying_ = true;
};

void AddGroup(Table& t) {
  t.add("group", "group", MemberType::Text, "the group analysed, its text as written (null without --by)",
        [](R r) { return r.group ? Value{r.group->name} : Value{}; });
  t.add("by.field", "by_field", MemberType::Whole, "the number of the field the groups come from",
        [](R r) { return r.group ? FieldNumber(r.group->by) : Value{}; });
  t.add("by.name", "by_name", MemberType::Text, "the name of the field the groups come from",
        [](R r) { return r.group ? TextOrNone(r.group->by.name) : Value{}; });
  t.add("failure", "failure", MemberType::Text,
        "why the group could not be analysed (null when it was); its other results are then null",
        [](R r) { return TextOrNone(r.failure); });
}

void AddIdentity(Table& t) {
  t.add("file", "file", MemberType::Text, "the data file as given (null for arrays)",
        [](R r) { return TextOrNone(r.file); });
  t.add("file_sha256", "file_sha256", MemberType::Text,
        "the SHA-256 of the data file's bytes (computed for --format html; null otherwise)",
        [](R r) { return TextOrNone(r.fileChecksum); });
  AddGroup(t);
  t.identifying(false);
  t.add("observations", "observations", MemberType::Whole, "observations analysed",
        [](R r) { return Whole(r.observations); });
  t.identifying(true);
  t.add("precision", "precision", MemberType::Text, "\"single\" (the dialogue's arithmetic) or \"double\"",
        [](R r) { return Value{std::string(PrecisionName(r.precision))}; });
  t.add("quantiles", "quantiles", MemberType::Text, "how the t value and the normal scores were computed",
        [](R r) { return Value{std::string(QuantileMethod(r.precision))}; });
  for (const auto& field : {std::pair{"standard", &AnalysisResult::standard},
                            std::pair{"tested", &AnalysisResult::tested}}) {
    const std::string key = field.first;
    const auto label = field.second;
    t.add(key + ".field", key + "_field", MemberType::Whole, "the " + key + " field's number (from 1)",
          [label](R r) { return FieldNumber(r.*label); });
    t.add(key + ".name", key + "_name", MemberType::Text, "the " + key + " field's name",
          [label](R r) { return Value{(r.*label).name}; });
  }
}

void AddChoices(Table& t) {
  t.add("choices.normality_level", "normality_level", MemberType::Number, "the normality test's level",
        [](R r) { return Value{ChosenEntry(NormalityLevelMenu, r.normalityReference).value}; });
  t.add("choices.two_sided_level", "two_sided_level", MemberType::Number,
        "the two-sided probability level of the intervals", [](R r) { return Value{r.twoSidedLevel}; });
  t.add("choices.confidence", "confidence", MemberType::Number, "the tolerance interval's confidence",
        [](R r) { return Value{ChosenEntry(ToleranceConfidenceMenu, r.confidenceReference).value}; });
  t.add("choices.proportion", "proportion", MemberType::Number, "the tolerance interval's proportion",
        [](R r) { return Value{ChosenEntry(ToleranceProportionMenu, r.proportionReference).value}; });
  t.identifying(false);
  t.add("degrees_of_freedom", "", MemberType::Whole, "observations - 1",
        [](R r) { return Whole(static_cast<std::size_t>(r.degreesOfFreedom)); });
  t.add("t_value", "t_value", MemberType::Number, "Student's t at half the two-sided level",
        [](R r) { return Value{r.tValue}; });
  t.add("tolerance_factor", "tolerance_factor", MemberType::Number, "the two-sided normal tolerance factor",
        [](R r) { return Value{r.toleranceFactor}; });
  t.add("", "critical_value", MemberType::Number, "the normality test's critical value",
        [](R r) { return Value{r.criticalR}; });
  t.add("tolerance_factor_source", "tolerance_factor_source", MemberType::Text,
        "where the tolerance factor comes from: \"table row\" (single precision) or \"exact\" (double)",
        [](R r) { return Value{std::string(ValueSourceName(r.toleranceFactorSource))}; });
  t.add("critical_value_source", "critical_value_source", MemberType::Text,
        "where the critical value comes from: \"table row\" (single precision) or \"simulated\" (double)",
        [](R r) { return Value{std::string(ValueSourceName(r.criticalValueSource))}; });
}

void AddSeries(Table& t, ErrorSeries which) {
  const std::string key = which == ErrorSeries::Absolute ? "absolute" : "percent";
  const std::string in = which == ErrorSeries::Absolute ? " of the errors" : " of the percent errors";
  const auto add = [&](const std::string& name, MemberType type, const std::string& meaning,
                       std::function<Value(const SeriesResult&)> value) {
    t.add(key + "." + name, key + "_" + name, type, meaning, [which, value](R r) {
      const SeriesResult& s = r.series(which);
      return s.defined ? value(s) : Value{};
    });
  };
  add("correlation", MemberType::Number, "the normality test's correlation" + in + " (null without spread)",
      [](const SeriesResult& s) { return s.noSpread ? Value{} : Value{s.r}; });
  add("critical_value", MemberType::Number, "the normality test's critical value",
      [](const SeriesResult& s) { return Value{s.criticalR}; });
  add("verdict", MemberType::Text, "\"normal\", \"non-normal\" or \"no spread\"",
      [](const SeriesResult& s) { return Value{std::string(NormalityName(s.normality))}; });
  add("method", MemberType::Text, "\"normal theory\" or \"trimmed mean and jackknife\"",
      [](const SeriesResult& s) { return Value{std::string(MethodName(s.method))}; });
  add("bias", MemberType::Number, "the bias as the screen's Bias row shows it: tested - standard",
      [](const SeriesResult& s) { return Value{s.bias}; });
  add("bias_confidence_half_width", MemberType::Number, "the half-width of the bias's confidence interval",
      [](const SeriesResult& s) { return Value{s.confidenceHalfWidth}; });
  add("prediction_half_width", MemberType::Number, "the half-width of the prediction interval",
      [](const SeriesResult& s) { return Value{s.predictionHalfWidth}; });
  add("tolerance_half_width", MemberType::Number, "the half-width of the tolerance interval",
      [](const SeriesResult& s) { return Value{s.toleranceHalfWidth}; });
  add("standard_deviation", MemberType::Number, "the standard deviation" + in,
      [](const SeriesResult& s) { return Value{s.stdDev}; });
  add("mean_square_error", MemberType::Number, "bias squared plus standard deviation squared",
      [](const SeriesResult& s) { return Value{s.meanSquareError}; });
  add("bias_significant", MemberType::Truth, "whether the bias differs significantly from zero",
      [](const SeriesResult& s) { return Value{s.biasSignificant}; });
  // What the series was analysed with; the percent series may leave out
  // observations whose standard is 0, so it carries its own.
  t.add(key + ".observations", key + "_observations", MemberType::Whole, "observations in the series",
        [which](R r) { return Whole(r.series(which).observations); });
  add("t_value", MemberType::Number, "Student's t for the series's observations",
      [](const SeriesResult& s) { return Value{s.tValue}; });
  add("tolerance_factor", MemberType::Number, "the tolerance factor for the series's observations",
      [](const SeriesResult& s) { return Value{s.toleranceFactor}; });
}

using A = const AgreementResult&;

// A member of the agreement object: absent with the object, null where its
// measure is not defined.
void AddAgreementMember(Table& t, const std::string& group, const std::string& name, MemberType type,
                        const std::string& meaning, std::function<Value(A)> value) {
  const std::string path = "agreement." + (group.empty() ? "" : group + ".") + name;
  std::string column = "agreement_" + (group.empty() ? "" : group + "_") + name;
  std::replace(column.begin(), column.end(), '.', '_');  // a group within a group
  t.add(path, column, type, meaning, [value](R r) { return r.agreement ? value(*r.agreement) : Value{}; });
}

// The members every fitted line has, for the lines of the agreement object.
using LineOf = const LineFit& (*)(A);
void AddLineFit(Table& t, const std::string& group, const std::string& what, LineOf fit) {
  AddAgreementMember(t, group, "slope", MemberType::Number, "the slope of " + what,
                     [fit](A a) { return If(fit(a).defined, fit(a).slope); });
  AddAgreementMember(t, group, "slope_interval", MemberType::Interval, "the slope's interval",
                       [fit](A a) { return If(fit(a).intervalsDefined, fit(a).slopeInterval); });
  AddAgreementMember(t, group, "intercept", MemberType::Number, "the intercept of " + what,
                     [fit](A a) { return If(fit(a).defined, fit(a).intercept); });
  AddAgreementMember(t, group, "intercept_interval", MemberType::Interval, "the intercept's interval",
                       [fit](A a) { return If(fit(a).intervalsDefined, fit(a).interceptInterval); });
}

void AddProportionalBias(Table& t) {
  const std::string g = "proportional_bias";
  AddLineFit(t, g, "the least-squares line of tested - standard on the level (see against)",
             [](A a) -> const LineFit& { return a.proportionalBias; });
  AddAgreementMember(t, g, "p_value", MemberType::Number, "the p-value of slope 0 (Student's t)",
                     [](A a) { return If(a.proportionalBias.defined, a.proportionalBias.pValue); });
  AddAgreementMember(t, g, "significant", MemberType::Truth, "whether the slope differs from 0",
                     [](A a) { return If(a.proportionalBias.defined, a.proportionalBias.significant); });
  const std::string h = "heteroscedasticity";
  AddAgreementMember(t, h, "kendall_tau", MemberType::Number,
                     "Kendall's tau-b of |tested - standard| and the level",
                     [](A a) { return If(a.heteroscedasticity.defined, a.heteroscedasticity.tau); });
  AddAgreementMember(t, h, "p_value", MemberType::Number, "its two-sided p-value (normal approximation)",
                     [](A a) { return If(a.heteroscedasticity.defined, a.heteroscedasticity.pValue); });
  AddAgreementMember(t, h, "significant", MemberType::Truth, "whether the differences change with the level",
                     [](A a) { return If(a.heteroscedasticity.defined, a.heteroscedasticity.significant); });
}

void AddLimits(Table& t) {
  const std::string g = "limits_of_agreement";
  const auto number = [&](const std::string& name, const std::string& meaning, auto get) {
    AddAgreementMember(t, g, name, MemberType::Number, meaning, [get](A a) { return If(a.limits.defined, get(a)); });
  };
  const auto interval = [&](const std::string& name, const std::string& meaning, auto get) {
    AddAgreementMember(t, g, name, MemberType::Interval, meaning,
                       [get](A a) { return If(a.limits.defined, get(a)); });
  };
  AddAgreementMember(t, g, "scale", MemberType::Text, "the differences: \"absolute\", \"percent\" or \"ratio\"",
                     [](A a) { return Value{std::string(DifferenceScaleName(a.limits.scale))}; });
  AddAgreementMember(t, g, "pairs", MemberType::Whole, "the pairs whose difference the scale defines",
                     [](A a) { return Whole(a.limits.pairs); });
  AddAgreementMember(t, g, "left_out", MemberType::Whole,
                     "the pairs it leaves out (percent: a level of 0; ratio: a value not positive)",
                     [](A a) { return Whole(a.limits.leftOut); });
  number("bias", "the mean difference (ratio: the geometric mean of tested / standard)",
         [](A a) { return a.limits.bias; });
  number("standard_deviation", "the standard deviation of the differences (ratio: of the log ratios)",
         [](A a) { return a.limits.standardDeviation; });
  number("z", "the normal quantile 1 - level/2", [](A a) { return a.limits.z; });
  number("lower", "the lower limit of agreement", [](A a) { return a.limits.lower; });
  interval("lower_interval", "its exact interval (noncentral t)", [](A a) { return a.limits.lowerExact; });
  interval("lower_interval_approximate", "its approximate interval (SE = SD sqrt(3/n))",
           [](A a) { return a.limits.lowerApproximate; });
  number("upper", "the upper limit of agreement", [](A a) { return a.limits.upper; });
  interval("upper_interval", "its exact interval (noncentral t)", [](A a) { return a.limits.upperExact; });
  interval("upper_interval_approximate", "its approximate interval (SE = SD sqrt(3/n))",
           [](A a) { return a.limits.upperApproximate; });
}

void AddLimitsByLevel(Table& t) {
  const std::string g = "limits_by_level";
  using Line = AgreementResult::LimitsByLevel::Line;
  const auto line = [&](const std::string& name, const std::string& what, Line AgreementResult::LimitsByLevel::*of) {
    AddAgreementMember(t, g, name + "_intercept", MemberType::Number, what + " at level 0",
                       [of](A a) { return If(a.limitsByLevel.defined, (a.limitsByLevel.*of).intercept); });
    AddAgreementMember(t, g, name + "_slope", MemberType::Number, "its change per unit of the level",
                       [of](A a) { return If(a.limitsByLevel.defined, (a.limitsByLevel.*of).slope); });
  };
  line("bias", "the bias line b0 + b1 level (least squares of the differences)", &AgreementResult::LimitsByLevel::bias);
  line("standard_deviation", "the standard deviation line sqrt(pi/2) (c0 + c1 level) (of the absolute residuals)",
       &AgreementResult::LimitsByLevel::standardDeviation);
  line("lower", "the lower limit line, bias - z SD", &AgreementResult::LimitsByLevel::lower);
  line("upper", "the upper limit line, bias + z SD", &AgreementResult::LimitsByLevel::upper);
}

void AddNonparametricLimits(Table& t) {
  const std::string g = "nonparametric_limits";
  const auto& np = [](A a) -> const AgreementResult::NonparametricLimits& { return a.nonparametricLimits; };
  AddAgreementMember(t, g, "pairs", MemberType::Whole, "the pairs whose difference the limits' scale defines",
                     [np](A a) { return Whole(np(a).pairs); });
  using Quantile = AgreementResult::NonparametricLimits::Quantile;
  for (const auto& [name, what, of] :
       {std::tuple{"lower", "the level/2 sample quantile of the differences (Hyndman and Fan's definition 6)",
                   &AgreementResult::NonparametricLimits::lower},
        std::tuple{"upper", "the 1 - level/2 sample quantile", &AgreementResult::NonparametricLimits::upper}}) {
    const auto quantile = of;
    AddAgreementMember(t, g, name, MemberType::Number, what,
                       [np, quantile](A a) { return If(np(a).defined, (np(a).*quantile).value); });
    AddAgreementMember(t, g, std::string(name) + "_interval", MemberType::Interval,
                       "its distribution-free interval [x(r), x(s)] (null when no order statistic bounds it)",
                       [np, quantile](A a) {
                         const Quantile& q = np(a).*quantile;
                         return If(np(a).defined && q.intervalDefined, q.interval);
                       });
    AddAgreementMember(t, g, std::string(name) + "_interval_coverage", MemberType::Number,
                       "the interval's exact confidence, P(r <= B <= s - 1)", [np, quantile](A a) {
                         const Quantile& q = np(a).*quantile;
                         return If(np(a).defined && q.intervalDefined, q.coverage);
                       });
  }
  AddAgreementMember(t, g, "pairs_to_bound", MemberType::Whole,
                     "the fewest pairs whose order statistics bound both intervals",
                     [np](A a) { return Whole(np(a).pairsToBound); });
  AddAgreementMember(t, g, "supported", MemberType::Text,
                     "the limits the normality verdict of the differences supports: \"normal\" or "
                     "\"nonparametric\" (null: no verdict for these differences)",
                     [np](A a) {
                       const std::optional<bool> normal = np(a).normalLimitsSupported;
                       return normal ? Value{std::string(*normal ? "normal" : "nonparametric")} : Value{};
                     });
}

void AddRepeatedMeasures(Table& t) {
  const std::string g = "repeated_measures";
  using M = AgreementResult::RepeatedMeasures;
  const auto add = [&](const std::string& name, MemberType type, const std::string& meaning,
                       std::function<Value(const M&)> value) {
    AddAgreementMember(t, g, name, type, meaning, [value](A a) {
      return a.repeatedMeasures ? value(*a.repeatedMeasures) : Value{};
    });
  };
  const auto defined = [](std::function<Value(const M&)> value) {
    return [value](const M& m) { return m.defined ? value(m) : Value{}; };
  };
  add("replicates", MemberType::Text, "\"fixed\" (one true value per subject) or \"varying\" (null: no subjects)",
      [](const M& m) { return Value{std::string(ReplicateModelName(m.replicates))}; });
  add("subjects", MemberType::Whole, "the subjects", [](const M& m) { return Whole(m.subjects); });
  add("pairs", MemberType::Whole, "the pairs of all the subjects", [](const M& m) { return Whole(m.pairs); });
  add("bias", MemberType::Number, "the bias (varying: the mean of every difference; fixed: of the subjects' means)",
      defined([](const M& m) { return Value{m.bias}; }));
  add("bias_interval", MemberType::Interval, "its interval (Student's t, subjects - 1 degrees of freedom)",
      defined([](const M& m) { return Value{m.biasInterval}; }));
  add("between_subject_variance", MemberType::Number, "the between-subject variance component (not clipped at 0)",
      defined([](const M& m) { return Value{m.betweenVariance}; }));
  add("within_subject_variance", MemberType::Number,
      "the within-subject variance of one difference (null: no subject has two pairs)",
      defined([](const M& m) { return If(m.withinDefined, m.withinVariance); }));
  add("standard_within_variance", MemberType::Number, "fixed: the standard's within-subject variance",
      defined([](const M& m) { return If(m.withinDefined && m.replicates == ReplicateModel::Fixed, m.standardWithinVariance); }));
  add("tested_within_variance", MemberType::Number, "fixed: the tested method's within-subject variance",
      defined([](const M& m) { return If(m.withinDefined && m.replicates == ReplicateModel::Fixed, m.testedWithinVariance); }));
  add("standard_deviation", MemberType::Number, "the standard deviation of one difference, sqrt(between + within)",
      defined([](const M& m) { return Value{m.standardDeviation}; }));
  add("lower", MemberType::Number, "the lower limit of agreement, bias - z SD",
      defined([](const M& m) { return Value{m.lower}; }));
  add("lower_interval", MemberType::Interval, "its interval (MOVER, Zou 2013)",
      defined([](const M& m) { return Value{m.lowerInterval}; }));
  add("upper", MemberType::Number, "the upper limit of agreement, bias + z SD",
      defined([](const M& m) { return Value{m.upper}; }));
  add("upper_interval", MemberType::Interval, "its interval (MOVER, Zou 2013)",
      defined([](const M& m) { return Value{m.upperInterval}; }));
}

void AddConcordance(Table& t) {
  const std::string g = "concordance";
  AddAgreementMember(t, g, "rho", MemberType::Number, "Lin's concordance correlation",
                     [](A a) { return If(a.concordance.defined, a.concordance.rho); });
  AddAgreementMember(t, g, "interval", MemberType::Interval, "its interval from Fisher's z",
                     [](A a) { return If(a.concordance.intervalDefined, a.concordance.interval); });
  AddAgreementMember(t, g, "precision", MemberType::Number, "its precision factor, Pearson's r",
                     [](A a) { return If(a.concordance.factorsDefined, a.concordance.pearson); });
  AddAgreementMember(t, g, "accuracy", MemberType::Number, "its accuracy factor C_b",
                     [](A a) { return If(a.concordance.factorsDefined, a.concordance.accuracy); });
}

// How the Deming regression was weighted, and how Linnet's iteration went.
void AddDemingWeighting(Table& t) {
  const std::string g = "deming";
  const auto weighted = [](A a) { return a.demingWeighting == DemingWeighting::Weighted; };
  AddAgreementMember(t, g, "weighting", MemberType::Text,
                     "\"unweighted\" (Deming's regression) or \"weighted\" (Linnet's, errors proportional to the level)",
                     [](A a) { return Value{std::string(DemingWeightingName(a.demingWeighting))}; });
  AddAgreementMember(t, g, "fits", MemberType::Whole, "the weighted regression's fits of all the pairs",
                     [weighted](A a) { return If(weighted(a), Whole(static_cast<std::size_t>(a.weightedDeming.fits))); });
  AddAgreementMember(t, g, "converged", MemberType::Truth,
                     "whether the weighted regression's line settled within 100 fits",
                     [weighted](A a) { return If(weighted(a), a.weightedDeming.converged); });
  AddAgreementMember(t, g, "jackknife", MemberType::Text,
                     "how the weighted regression's jackknife left each pair out: \"refitted\" or \"weights held\"",
                     [weighted](A a) {
                       return If(weighted(a) && a.deming.intervalsDefined,
                                 std::string(a.weightedDeming.refitted ? "refitted" : "weights held"));
                     });
}

void AddRegressions(Table& t) {
  AddAgreementMember(t, "deming", "error_ratio", MemberType::Number,
                     "lambda, the standard's error variance over the tested method's",
                     [](A a) { return Value{a.demingRatio}; });
  AddLineFit(t, "deming", "the Deming regression of tested on standard",
             [](A a) -> const LineFit& { return a.deming; });
  AddDemingWeighting(t);
  const std::string g = "passing_bablok";
  AddLineFit(t, g, "the Passing-Bablok regression of tested on standard",
             [](A a) -> const LineFit& { return a.passingBablok; });
  const auto pb = [](A a) -> const AgreementResult::PassingBablok& { return a.passingBablok; };
  AddAgreementMember(t, g, "cusum_statistic", MemberType::Number, "the cusum test's statistic H",
                     [pb](A a) { return If(pb(a).defined, pb(a).cusumStatistic); });
  AddAgreementMember(t, g, "cusum_critical_value", MemberType::Number, "its critical value h",
                     [pb](A a) { return If(pb(a).defined, pb(a).cusumCritical); });
  AddAgreementMember(t, g, "cusum_p_value", MemberType::Number, "its p-value",
                     [pb](A a) { return If(pb(a).defined, pb(a).cusumPValue); });
  AddAgreementMember(t, g, "linear", MemberType::Truth, "whether linearity is not rejected",
                     [pb](A a) { return If(pb(a).defined, pb(a).linear); });
}

NumberList NumbersOf(const std::vector<double>& values) { return NumberList(values.begin(), values.end()); }

void AddDecisionLevels(Table& t) {
  const std::string g = "decision_levels";
  AddAgreementMember(t, g, "levels", MemberType::Numbers, "the decision levels of the standard, in the order given",
                     [](A a) { return Value{NumbersOf(a.decisionLevels.levels)}; });
  using Biases = const AgreementResult::LevelBiases& (*)(A);
  const auto add = [&](const std::string& key, const std::string& what, Biases biases) {
    AddAgreementMember(t, g + "." + key, "bias", MemberType::Numbers,
                       "the bias tested - standard at each level from " + what,
                       [biases](A a) { return If(biases(a).defined, NumbersOf(biases(a).bias)); });
    AddAgreementMember(t, g + "." + key, "interval", MemberType::Intervals, "its interval at each level",
                       [biases](A a) { return If(biases(a).intervalsDefined, biases(a).intervals); });
  };
  add("least_squares", "least squares (Student t interval of the mean difference)",
      [](A a) -> const AgreementResult::LevelBiases& { return a.decisionLevels.leastSquares; });
  add("deming", "Deming (jackknife interval)",
      [](A a) -> const AgreementResult::LevelBiases& { return a.decisionLevels.deming; });
  add("passing_bablok", "Passing-Bablok (the bootstrap's BCa interval; null without --bootstrap)",
      [](A a) -> const AgreementResult::LevelBiases& { return a.decisionLevels.passingBablok; });
}

Value IntervalOrNone(const std::optional<Interval<double>>& interval) {
  return interval ? Value{*interval} : Value{};
}

void AddBootstrap(Table& t) {
  const std::string g = "bootstrap";
  const auto done = [](A a) { return a.bootstrap.done; };
  AddAgreementMember(t, g, "resamples", MemberType::Whole, "the bootstrap's resamples (null: no bootstrap)",
                     [done](A a) { return If(done(a), Whole(a.bootstrap.resamples)); });
  AddAgreementMember(t, g, "seed", MemberType::Whole, "its seed",
                     [done](A a) { return If(done(a), static_cast<std::int64_t>(a.bootstrap.seed)); });
  AddAgreementMember(t, g, "jackknife_samples", MemberType::Whole,
                     "the jackknife's samples for the acceleration: each pair left out, or each of 100 groups",
                     [done](A a) { return If(done(a), Whole(a.bootstrap.jackknifeSamples)); });
  const auto interval = [&](const std::string& name, const std::string& meaning, auto get) {
    AddAgreementMember(t, g, name, MemberType::Interval, meaning, [get](A a) { return IntervalOrNone(get(a)); });
  };
  interval("passing_bablok_slope_interval", "the BCa interval of the Passing-Bablok slope",
           [](A a) { return a.bootstrap.passingBablokSlope; });
  interval("passing_bablok_intercept_interval", "of its intercept",
           [](A a) { return a.bootstrap.passingBablokIntercept; });
  interval("deming_slope_interval", "of the Deming slope", [](A a) { return a.bootstrap.demingSlope; });
  interval("deming_intercept_interval", "of its intercept", [](A a) { return a.bootstrap.demingIntercept; });
  interval("concordance_interval", "of the concordance correlation", [](A a) { return a.bootstrap.concordance; });
  const auto list = [&](const std::string& name, const std::string& meaning, auto get) {
    AddAgreementMember(t, g, name, MemberType::Intervals, meaning,
                       [done, get](A a) { return If(done(a), Value{get(a)}); });
  };
  list("least_squares_bias_intervals", "of the least-squares bias at each decision level",
       [](A a) { return IntervalList(a.bootstrap.leastSquaresBias); });
  list("deming_bias_intervals", "of the Deming bias at each decision level",
       [](A a) { return IntervalList(a.bootstrap.demingBias); });
}

void AddAgreement(Table& t) {
  AddAgreementMember(t, "", "difference", MemberType::Text, "the differences the measures describe",
                     [](A) { return Value{std::string(DifferenceConvention)}; });
  AddAgreementMember(t, "", "level", MemberType::Number, "the two-sided level of every interval and test",
                     [](A a) { return Value{a.level}; });
  AddAgreementMember(t, "", "against", MemberType::Text,
                     "the level the differences are set against: \"standard\" or \"mean\" (of both methods)",
                     [](A a) { return Value{std::string(DifferenceReferenceName(a.against))}; });
  AddProportionalBias(t);
  AddLimits(t);
  AddLimitsByLevel(t);
  AddNonparametricLimits(t);
  AddRepeatedMeasures(t);
  AddConcordance(t);
  AddRegressions(t);
  AddDecisionLevels(t);
  AddBootstrap(t);
}

void AddLeftOut(Table& t) {
  t.add("left_out.observations", "left_out", MemberType::Whole, "observations left out for a missing value",
        [](R r) { return Whole(r.leftOut.count); });
  t.add("left_out.first_lines", "left_out_lines", MemberType::Wholes,
        "the lines (for arrays, the rows from 1) of the first 10 of them",
        [](R r) { return Lines(r.leftOut.firstLines); });
  t.add("percent_left_out.observations", "percent_left_out", MemberType::Whole,
        "observations the percent errors leave out because their standard is 0",
        [](R r) { return Whole(r.percentLeftOut.count); });
  t.add("percent_left_out.first_lines", "percent_left_out_lines", MemberType::Wholes,
        "the lines (for arrays, the rows from 1) of the first 10 of them",
        [](R r) { return Lines(r.percentLeftOut.firstLines); });
  t.identifying(true);
  t.add("warnings", "warning", MemberType::Texts, "what the reader of the results should know",
        [](R r) { return Value{WarningsOf(r)}; });
}

// The members of a report's summary table, which names an analysis and
// gives its main findings.
constexpr std::string_view SummaryPaths[] = {
    "group",           "tested.name",      "observations",   "absolute.verdict", "absolute.bias",
    "absolute.bias_confidence_half_width", "absolute.bias_significant", "absolute.standard_deviation",
    "percent.verdict", "percent.bias",     "percent.bias_significant", "failure"};

const std::pair<std::string_view, std::string_view> Titles[] = {
    {"by", "The groups"},
    {"standard", "The standard"},
    {"tested", "The tested variable"},
    {"choices", "The choices"},
    {"absolute", "Errors in the data's units"},
    {"percent", "Errors in percent of the standard"},
    {"agreement", "Agreement of tested - standard with the standard"},
    {"agreement.proportional_bias", "Proportional bias"},
    {"agreement.heteroscedasticity", "Heteroscedasticity"},
    {"agreement.limits_of_agreement", "Limits of agreement (Bland and Altman)"},
    {"agreement.concordance", "Concordance (Lin)"},
    {"agreement.deming", "Deming regression"},
    {"agreement.passing_bablok", "Passing-Bablok regression"},
    {"left_out", "Left out for a missing value"},
    {"percent_left_out", "Left out of the percent errors"},
};

std::vector<Member> BuildMembers() {
  Table t;
  AddIdentity(t);
  AddChoices(t);
  AddSeries(t, ErrorSeries::Absolute);
  AddSeries(t, ErrorSeries::Percent);
  AddAgreement(t);
  AddLeftOut(t);
#ifdef ERRSCOPE_PLANTED_MEMBER
  // Planted by the schema's tests (never in the program): one line must
  // bring a member to every output.
  t.add("planted.answer", "planted_answer", MemberType::Number, "a planted member", [](R) { return Value{42.0}; });
#endif
  std::vector<Member> members = std::move(t).members();
  for (Member& member : members)
    member.summary = std::find(std::begin(SummaryPaths), std::end(SummaryPaths), member.path) != std::end(SummaryPaths);
  return members;
}

const OptionalGroup Groups[] = {
    {"by", [](R r) { return r.group.has_value(); }},
    {"agreement", [](R r) { return r.agreement.has_value(); }},
};

}  // namespace

std::span<const Member> ResultMembers() {
  static const std::vector<Member> members = BuildMembers();
  return members;
}

std::span<const OptionalGroup> OptionalGroups() { return Groups; }

const char* MemberTypeName(MemberType type) {
  switch (type) {
    case MemberType::Number: return "number";
    case MemberType::Whole: return "whole";
    case MemberType::Text: return "text";
    case MemberType::Truth: return "truth";
    case MemberType::Interval: return "interval";
    case MemberType::Wholes: return "wholes";
    case MemberType::Texts: return "texts";
    case MemberType::Numbers: return "numbers";
    case MemberType::Intervals: break;
  }
  return "intervals";
}

std::string TitleOf(std::string_view path) {
  for (const auto& [prefix, title] : Titles)
    if (prefix == path) return std::string(title);
  std::string title(path.substr(path.rfind('.') + 1));  // "left_out": "Left out"
  for (char& c : title)
    if (c == '_') c = ' ';
  if (!title.empty() && title[0] >= 'a' && title[0] <= 'z') title[0] = static_cast<char>(title[0] - 'a' + 'A');
  return title;
}

const OptionalGroup* OptionalGroupOf(std::string_view path) {
  for (const OptionalGroup& group : Groups)
    if (path.substr(0, group.path.size()) == group.path &&
        (path.size() == group.path.size() || path[group.path.size()] == '.'))
      return &group;
  return nullptr;
}

std::vector<std::string> WarningsOf(const AnalysisResult& result) {
  std::vector<std::string> warnings;
  if (result.lowDegreesOfFreedom) warnings.emplace_back(LowDegreesWarning);
  if (result.singleBeyondDialogue) warnings.emplace_back(SinglePrecisionWarning);
  if (result.beyondSimulatedRows) warnings.emplace_back(BeyondSimulatedRowsWarning);
  for (const std::string& note : result.notes) warnings.push_back(note);
  return warnings;
}

}  // namespace errscope

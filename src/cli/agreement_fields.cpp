/*
 * Describes the agreement results as one constant table, in which each row pairs an output name
 * with a small function that reads its value from an AgreementResult. A writer walks the rows
 * through AgreementFields and calls each function on the result at hand, so the table holds no
 * result and no state of its own. Whether a measure has a value is decided inside the row's
 * function, by the flag stored beside that measure, and not by leaving rows out: the set and order
 * of rows are the same for every result.
 */
#include "cli/agreement_fields.h"

#include "analysis/agreement.h"

namespace errscope {

namespace {

using A = const AgreementResult&;

// Yields the value when its flag is set and a default-constructed FieldValue, which stands for "no
// value", otherwise. The value is an ordinary argument, so it is read and converted before the
// flag is looked at; the flag decides only what is passed on. A row therefore may name only
// members that can be read even when undefined.
FieldValue If(bool defined, FieldValue value) { return defined ? value : FieldValue{}; }

// The order of the rows is the order of the output, and the rows of one group stand together. A
// trailing true marks an interval and must be given for each one, since the member defaults to
// false. The flag has to be the one that covers the value: concordance has separate flags for rho,
// for its interval and for precision and accuracy, and both Deming and Passing-Bablok guard their
// intervals apart from their estimates, so a slope can appear while its interval is empty. The
// lambdas capture nothing, which lets them convert to the plain function pointer of
// AgreementField.
const AgreementField Fields[] = {
    {"", "difference", [](A) { return FieldValue{DifferenceConvention}; }},
    {"", "level", [](A a) { return FieldValue{a.level}; }},

    {"proportional_bias", "slope", [](A a) { return If(a.proportionalBias.defined, a.proportionalBias.slope); }},
    {"proportional_bias", "slope_interval",
     [](A a) { return If(a.proportionalBias.defined, a.proportionalBias.slopeInterval); }, true},
    {"proportional_bias", "intercept",
     [](A a) { return If(a.proportionalBias.defined, a.proportionalBias.intercept); }},
    {"proportional_bias", "intercept_interval",
     [](A a) { return If(a.proportionalBias.defined, a.proportionalBias.interceptInterval); }, true},
    {"proportional_bias", "p_value", [](A a) { return If(a.proportionalBias.defined, a.proportionalBias.pValue); }},
    {"proportional_bias", "significant",
     [](A a) { return If(a.proportionalBias.defined, a.proportionalBias.significant); }},

    {"heteroscedasticity", "kendall_tau",
     [](A a) { return If(a.heteroscedasticity.defined, a.heteroscedasticity.tau); }},
    {"heteroscedasticity", "p_value",
     [](A a) { return If(a.heteroscedasticity.defined, a.heteroscedasticity.pValue); }},
    {"heteroscedasticity", "significant",
     [](A a) { return If(a.heteroscedasticity.defined, a.heteroscedasticity.significant); }},

    {"limits_of_agreement", "bias", [](A a) { return If(a.limits.defined, a.limits.bias); }},
    {"limits_of_agreement", "standard_deviation",
     [](A a) { return If(a.limits.defined, a.limits.standardDeviation); }},
    {"limits_of_agreement", "z", [](A a) { return If(a.limits.defined, a.limits.z); }},
    {"limits_of_agreement", "lower", [](A a) { return If(a.limits.defined, a.limits.lower); }},
    {"limits_of_agreement", "lower_interval", [](A a) { return If(a.limits.defined, a.limits.lowerExact); }, true},
    {"limits_of_agreement", "lower_interval_approximate",
     [](A a) { return If(a.limits.defined, a.limits.lowerApproximate); }, true},
    {"limits_of_agreement", "upper", [](A a) { return If(a.limits.defined, a.limits.upper); }},
    {"limits_of_agreement", "upper_interval", [](A a) { return If(a.limits.defined, a.limits.upperExact); }, true},
    {"limits_of_agreement", "upper_interval_approximate",
     [](A a) { return If(a.limits.defined, a.limits.upperApproximate); }, true},

    {"concordance", "rho", [](A a) { return If(a.concordance.defined, a.concordance.rho); }},
    {"concordance", "interval", [](A a) { return If(a.concordance.intervalDefined, a.concordance.interval); }, true},
    {"concordance", "precision", [](A a) { return If(a.concordance.factorsDefined, a.concordance.pearson); }},
    {"concordance", "accuracy", [](A a) { return If(a.concordance.factorsDefined, a.concordance.accuracy); }},

    {"deming", "error_ratio", [](A a) { return FieldValue{a.demingRatio}; }},
    {"deming", "slope", [](A a) { return If(a.deming.defined, a.deming.slope); }},
    {"deming", "slope_interval", [](A a) { return If(a.deming.intervalsDefined, a.deming.slopeInterval); }, true},
    {"deming", "intercept", [](A a) { return If(a.deming.defined, a.deming.intercept); }},
    {"deming", "intercept_interval", [](A a) { return If(a.deming.intervalsDefined, a.deming.interceptInterval); }, true},

    {"passing_bablok", "slope", [](A a) { return If(a.passingBablok.defined, a.passingBablok.slope); }},
    {"passing_bablok", "slope_interval",
     [](A a) { return If(a.passingBablok.intervalsDefined, a.passingBablok.slopeInterval); }, true},
    {"passing_bablok", "intercept", [](A a) { return If(a.passingBablok.defined, a.passingBablok.intercept); }},
    {"passing_bablok", "intercept_interval",
     [](A a) { return If(a.passingBablok.intervalsDefined, a.passingBablok.interceptInterval); }, true},
    {"passing_bablok", "cusum_statistic",
     [](A a) { return If(a.passingBablok.defined, a.passingBablok.cusumStatistic); }},
    {"passing_bablok", "cusum_critical_value",
     [](A a) { return If(a.passingBablok.defined, a.passingBablok.cusumCritical); }},
    {"passing_bablok", "cusum_p_value",
     [](A a) { return If(a.passingBablok.defined, a.passingBablok.cusumPValue); }},
    {"passing_bablok", "linear", [](A a) { return If(a.passingBablok.defined, a.passingBablok.linear); }},
};

}  // namespace

// The span views the static table, so it stays valid for the whole run and the caller owns
// nothing.
std::span<const AgreementField> AgreementFields() { return Fields; }

}  // namespace errscope

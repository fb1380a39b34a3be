#pragma once
// The verdicts of an analysis, judged here once and carried in its result:
// whether each error series is normal, which measures it therefore gets, and
// whether its bias differs from zero.  Also the words each face shows them by.
#include <string_view>

namespace errscope {

enum class Normality { Normal, NonNormal, NoSpread };
enum class AccuracyMethod { NormalTheory, DistributionFree };

// A series is normal when its coefficient is at least the critical value
// (equality counts as normal).  A series whose values are all equal has no
// coefficient: it is reported apart and treated as normal.
Normality ClassifySeries(double r, double criticalR, bool noSpread);

// Normal theory for a normal series (and one without spread), the trimmed
// mean and jackknife for one that is not.
AccuracyMethod MethodFor(Normality normality);

// Significantly different from zero when the bias's magnitude reaches the
// confidence half-width (equality counts as significant), except a bias of
// exactly zero: a series without spread has a half-width of zero too, and
// zero is not "different from zero".
bool BiasIsSignificant(double bias, double confidenceHalfWidth);

// "Normal", "Non-normal" or "No spread", as the result screen shows them.
std::string_view NormalityText(Normality normality);
// "normal", "non-normal" or "no spread", as JSON and CSV write them.
std::string_view NormalityName(Normality normality);
// "normal theory" or "trimmed mean and jackknife".
std::string_view MethodName(AccuracyMethod method);
// The dialogue's stored flag of a series: "Y" when it is judged not normal, "N" otherwise.
std::string_view NonNormalFlag(Normality normality);

}  // namespace errscope

/*
 * Reduces the figures of one error series to decisions by plain comparisons, and maps the
 * resulting enums to fixed text. The value from ClassifySeries is what MethodFor and the text
 * functions take; nothing here keeps state.
 */
#include "analysis/verdicts.h"

#include <cmath>

namespace errscope {

// noSpread is tested first, so r is not read for such a series. A NaN r compares false and gives
// NonNormal.
Normality ClassifySeries(double r, double criticalR, bool noSpread) {
  if (noSpread) return Normality::NoSpread;
  return r >= criticalR ? Normality::Normal : Normality::NonNormal;
}

AccuracyMethod MethodFor(Normality normality) {
  return normality == Normality::NonNormal ? AccuracyMethod::DistributionFree : AccuracyMethod::NormalTheory;
}

// The sign of the bias is dropped: -0.3 against a half-width of 0.3 gives true.
bool BiasIsSignificant(double bias, double confidenceHalfWidth) {
  if (bias == 0) return false;
  return std::fabs(bias) >= confidenceHalfWidth;
}

std::string_view NormalityText(Normality normality) {
  switch (normality) {
    case Normality::Normal: return "Normal";
    case Normality::NonNormal: return "Non-normal";
    // Leaves for the return below the switch, which also serves a value outside the enumerators.
    case Normality::NoSpread: break;
  }
  return "No spread";
}

std::string_view NormalityName(Normality normality) {
  switch (normality) {
    case Normality::Normal: return "normal";
    case Normality::NonNormal: return "non-normal";
    case Normality::NoSpread: break;
  }
  return "no spread";
}

std::string_view MethodName(AccuracyMethod method) {
  return method == AccuracyMethod::DistributionFree ? "trimmed mean and jackknife" : "normal theory";
}

std::string_view NonNormalFlag(Normality normality) { return normality == Normality::NonNormal ? "Y" : "N"; }

}  // namespace errscope

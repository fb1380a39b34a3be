#pragma once
// The result screen that closes an analysis: the file and the two fields, the
// normality verdicts, bias with its intervals, tolerance interval, standard
// deviation, mean square error, the bias verdicts and the two sentences on
// what the intervals mean.  Drawn once, here, on a Screen model, for the
// dialogue and the command line alike.
#include <string>
#include <string_view>

#include "console/screen.h"
#include "stats/accuracy_measures.h"
#include "stats/normality_correlation.h"

namespace errscope {

// The texts of the tolerance sentence for confidence reference no. 1..4 and
// proportion reference no. 1..5.
inline constexpr std::string_view ToleranceConfidenceTexts[] = {".75", ".90", ".95", ".99"};
inline constexpr std::string_view ToleranceProportionTexts[] = {"75", "90", "95", "99", "99.9"};

// "Normal", "Non-normal" or "No spread" for a coefficient against the critical value.
std::string NormalityVerdictText(float r, float criticalR, bool noSpread);
std::string NormalityVerdictText(Normality verdict);

// One error series as the screen shows it.
struct ReportedSeries {
  float r = 0;          // correlation coefficient (not shown without spread)
  bool noSpread = false;
  std::string verdict;  // NormalityVerdictText
  AccuracyMeasures measures;
  float toleranceHalfWidth = 0;  // s · K
  float meanSquareError = 0;
};

struct ResultScreenData {
  std::string fileName;  // as shown: the typed name in upper case
  std::string standardName, testedName;
  float rowCount = 0;
  float degreesOfFreedom = 0;
  float criticalR = 0;
  float tailProbability = 0;  // half the two-sided level
  float toleranceFactor = 0;
  std::string confidenceText, proportionText;
  ReportedSeries absolute, percent;
};

// Rows 1 to 21 from the cursor's row (a cleared screen), each ended, and the
// two warning rows when the degrees of freedom are 5 or fewer.
void DrawResultScreen(Screen& screen, const ResultScreenData& data);

}  // namespace errscope

#pragma once
// The result screen that closes an analysis: the file and the two fields, the
// normality verdicts, bias with its intervals, tolerance interval, standard
// deviation, mean square error, the bias verdicts and the two sentences on
// what the intervals mean.  Drawn once, here, on a Screen model, from the
// analysis's result, for the dialogue and the command line alike.
#include <string>
#include <vector>

#include "analysis/result.h"
#include "screen/screen.h"

namespace errscope {

// Where the screen is shown: the dialogue tells the user to print it with the
// print-screen key (row 21, below an empty row); the command line's screen
// format leaves that row out, and the empty row too unless the warning
// follows.
enum class ResultScreenUse { Dialogue, CommandLine };

// Rows 1 to 21 from the cursor's row (a cleared screen), each ended, and the
// two warning rows when the t value loses accuracy.  Every number shows the
// result's value in single precision, in the screen's number format.
void DrawResultScreen(Screen& screen, const AnalysisResult& result,
                      ResultScreenUse use = ResultScreenUse::Dialogue);

// The screen's sentences, each as its row shows it: whether each bias
// differs from zero, and what the prediction and tolerance intervals mean.
std::vector<std::string> ResultSentences(const AnalysisResult& result);

}  // namespace errscope

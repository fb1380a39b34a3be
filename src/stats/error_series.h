#pragma once
// The two error series of the chosen fields, standard minus tested: the
// absolute errors and the percent errors, each sorted ascending and timed.
#include <span>
#include <string_view>

#include "driver/analysis_state.h"
#include "driver/console/console.h"

namespace errscope {

// Shell's diminishing-increment sort, in place, ascending: gaps n div 2,
// n div 4, … 1, each pass a gapped insertion that exchanges while the
// earlier value is not strictly less than the later one (so equal values
// are exchanged too).  One temporary value, no allocation.
void ShellSort(std::span<float> values);

// The absolute error s − t and the percent error (e / s) × 100 of one
// observation, each stored as single.  A standard of 0 is "Division by zero"
// (or "Overflow" when the error is 0 too); a result out of range "Overflow".
float AbsoluteError(float standard, float tested);
float PercentError(float absoluteError, float standard);

// Reads the data file again, fills StandardValues, TestedValues,
// AbsoluteErrors and RelativeErrors (elements 1..RowCount; the arrays must
// exist) and sorts the two error series, with the screen messages.
void BuildErrorSeries(AnalysisState& state, Console& console);

// Sorts AbsoluteErrors ("DA") or RelativeErrors ("DR") and prints the time
// it took.  Any other code is a programming error (std::invalid_argument).
void SortErrorSeries(AnalysisState& state, Console& console, std::string_view code);

}  // namespace errscope

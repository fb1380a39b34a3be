#pragma once
// An analysis's result as bytes and back, so that a result can be pickled:
// Dask's workers send their groups' results to the client this way.  Only
// the result travels, not the series or the values it was computed from.
// The bytes are for the same build of the module on the other side (a
// worker of the same installation): they begin with the sizes of the
// result's parts, and bytes from another build are refused.
#include <string>
#include <string_view>

#include "analysis/result.h"

namespace errscope::python {

std::string ResultState(const AnalysisResult& result);

// An AnalysisFailure (input) where `state` is not ResultState's of this build.
AnalysisResult ResultFromState(std::string_view state);

}  // namespace errscope::python

#pragma once
// The package's options, as errscope.analyse takes them, as the library's
// AnalysisOptions: each word checked against the library's own names.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include "analysis/analyse.h"

namespace errscope::python {

// From a dict with analyse's keywords (the package fills every one); the
// subjects, when given, are read in place from the dict's uint32 array,
// which must outlive the options.
AnalysisOptions OptionsOf(const pybind11::dict& options);

}  // namespace errscope::python

#pragma once
// The kernels of one analysis held in parts (analysis/merged_analysis.h),
// for errscope.dask: each takes and gives plain numbers and numpy arrays, so
// that Dask's workers run them on their partitions and the client merges
// what they give.  Sums travel as (hi, lo) pairs, the moments as
// (count, scale, sum hi, sum lo, trimmed scale), the centred sums as eight
// numbers (four pairs).
#include <pybind11/pybind11.h>

namespace errscope::python {

void RegisterMergedKernels(pybind11::module_& module);

}  // namespace errscope::python

#pragma once
// The regressions' measures beyond their lines: Deming's fit as asked for
// (weighted or not), the bias at the decision levels and the bootstrap's
// BCa intervals, stored in the agreement result.
#include <span>

#include "analysis/regression_options.h"
#include "analysis/result.h"
#include "core/parallel_for.h"
#include "stats/deming_regression.h"
#include "stats/passing_bablok.h"

namespace errscope {

// Refuses options no face may pass (AnalysisFailure of the input kind).
void CheckRegressionOptions(const RegressionOptions& options);

// The Deming regression the options ask for, stored in a.deming.
template <typename T>
DemingResult<T> StoreDemingFit(AgreementResult& a, std::span<const SlopePoint> pairs, T alpha, T ratio,
                               DemingWeighting weighting, const ParallelFor& parallel, bool lineOnly,
                               PointScale scale = {});

// The decision levels' biases from the fits, then the bootstrap, when asked
// for.  Over points at `scale`, every resample's fits at that scale too, so
// that a resample gives the bits of a run on the resampled file.
template <typename T>
void StoreRegressionExtras(AgreementResult& a, std::span<const SlopePoint> pairs, T alpha, T ratio,
                           const RegressionOptions& options, const DemingResult<T>& deming,
                           const PassingBablokResult<T>& passingBablok, const ParallelFor& parallel,
                           PointScale scale = {});

}  // namespace errscope

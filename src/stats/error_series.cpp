#include "stats/error_series.h"

#include "core/arith.h"

namespace errscope {

float AbsoluteError(float standard, float tested) { return store(Ext{standard} - tested); }

float PercentError(float absoluteError, float standard) { return store(divide(absoluteError, standard) * 100); }

}  // namespace errscope

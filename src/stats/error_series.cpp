#include "stats/error_series.h"

#include "core/arith.h"

namespace errscope {

template <typename T>
T AbsoluteError(T standard, T tested) {
  return StoreAs<T>(Ext{standard} - tested);
}

template <typename T>
T PercentError(T absoluteError, T standard) {
  return StoreAs<T>(Divide(absoluteError, standard) * 100);
}

template float AbsoluteError<float>(float, float);
template double AbsoluteError<double>(double, double);
template float PercentError<float>(float, float);
template double PercentError<double>(double, double);

}  // namespace errscope

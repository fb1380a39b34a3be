#include "stats/error_series.h"

#include "core/arith.h"

namespace errscope {

template <typename T>
T AbsoluteError(std::type_identity_t<T> standard, std::type_identity_t<T> tested) {
  return storeAs<T>(Ext{standard} - tested);
}
template <typename T>
T PercentError(std::type_identity_t<T> absoluteError, std::type_identity_t<T> standard) {
  return storeAs<T>(divide(absoluteError, standard) * 100);
}
template float AbsoluteError<float>(float, float);
template double AbsoluteError<double>(double, double);
template float PercentError<float>(float, float);
template double PercentError<double>(double, double);

float AbsoluteError(float standard, float tested) { return AbsoluteError<float>(standard, tested); }
float PercentError(float absoluteError, float standard) { return PercentError<float>(absoluteError, standard); }

}  // namespace errscope

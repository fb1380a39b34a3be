#include "stats/jackknife.h"

#include <array>
#include <type_traits>
#include <vector>

#include "core/contract.h"
#include "stats/jackknife_passes.h"

namespace errscope {

namespace jackknife {

namespace {

// Passes first .. first + Lanes − 1 (lane k leaves out values[first + k]),
// continued from `start`, the sums of values[0 .. from − 1], with from ≤ first.
// The sums are kept in separate arrays so that they stay in registers.
template <typename T, std::size_t Lanes>
void InterleavedPasses(std::span<const T> values, std::size_t first, std::size_t from, SeriesSums<T> start,
                       std::span<SeriesSums<T>> out) {
  std::array<T, Lanes> sum, sumOfSquares;
  sum.fill(start.sum);
  sumOfSquares.fill(start.sumOfSquares);
  for (std::size_t i = from; i < values.size(); ++i)
    for (std::size_t k = 0; k < Lanes; ++k)
      if (i != first + k) SeriesSums<T>::add(sum[k], sumOfSquares[k], values[i]);
  for (std::size_t k = 0; k < Lanes; ++k) out[first + k] = {sum[k], sumOfSquares[k]};
}

// The steps fail through Fail(msg::Overflow); here that is a false.
template <typename Passes>
bool WithoutOverflow(Passes passes) {
  try {
    passes();
    return true;
  } catch (const FatalError&) {
    return false;
  }
}

}  // namespace

template <typename T>
bool LiteralPassSums(std::span<const T> values, std::span<SeriesSums<T>> out) {
  return WithoutOverflow([&] {
    constexpr std::size_t Lanes = 4;
    std::size_t j = 0;
    for (; j + Lanes <= values.size(); j += Lanes) InterleavedPasses<T, Lanes>(values, j, 0, {}, out);
    for (; j < values.size(); ++j) InterleavedPasses<T, 1>(values, j, 0, {}, out);
  });
}

template <typename T>
bool SharedPrefixPassSums(std::span<const T> values, std::span<SeriesSums<T>> out) {
  return WithoutOverflow([&] {
    constexpr std::size_t Lanes = 4;
    SeriesSums<T> prefix;  // the sums of values[0 .. covered − 1]
    std::size_t covered = 0;
    const auto prefixTo = [&](std::size_t j) {
      for (; covered < j; ++covered) prefix.add(values[covered]);
      return prefix;
    };
    std::size_t j = 0;
    for (; j + Lanes <= values.size(); j += Lanes) InterleavedPasses<T, Lanes>(values, j, j, prefixTo(j), out);
    for (; j < values.size(); ++j) InterleavedPasses<T, 1>(values, j, j, prefixTo(j), out);
  });
}

template <typename T>
bool PrefixSuffixPassSums(std::span<const T> values, std::span<SeriesSums<T>> out) {
  return WithoutOverflow([&] {
    const std::size_t n = values.size();
    std::vector<SeriesSums<T>> after(n + 1);  // after[j]: the sums of values[j .. n − 1]
    for (std::size_t j = n; j-- > 0;) {
      after[j] = after[j + 1];
      after[j].add(values[j]);
    }
    SeriesSums<T> before;  // the sums of values[0 .. j − 1]
    for (std::size_t j = 0; j < n; ++j) {
      out[j] = {StoreAs<T>(Ext{before.sum} + after[j + 1].sum),
                StoreAs<T>(Ext{before.sumOfSquares} + after[j + 1].sumOfSquares)};
      before.add(values[j]);
    }
  });
}

template bool LiteralPassSums<float>(std::span<const float>, std::span<SeriesSums<float>>);
template bool LiteralPassSums<double>(std::span<const double>, std::span<SeriesSums<double>>);
template bool SharedPrefixPassSums<float>(std::span<const float>, std::span<SeriesSums<float>>);
template bool SharedPrefixPassSums<double>(std::span<const double>, std::span<SeriesSums<double>>);
template bool PrefixSuffixPassSums<float>(std::span<const float>, std::span<SeriesSums<float>>);
template bool PrefixSuffixPassSums<double>(std::span<const double>, std::span<SeriesSums<double>>);

}  // namespace jackknife

template <typename T>
JackknifeMethod FastestJackknifeMethod() {
  if constexpr (std::is_same_v<T, float>)
    return jackknife::VectorPassesSupported() ? JackknifeMethod::Vector : JackknifeMethod::SharedPrefix;
  else
    return JackknifeMethod::PrefixSuffix;
}

namespace {

template <typename T>
bool PassSums(std::span<const T> values, JackknifeMethod method, std::span<SeriesSums<T>> out) {
  switch (method) {
    case JackknifeMethod::Literal: return jackknife::LiteralPassSums<T>(values, out);
    case JackknifeMethod::SharedPrefix: return jackknife::SharedPrefixPassSums<T>(values, out);
    case JackknifeMethod::PrefixSuffix: return jackknife::PrefixSuffixPassSums<T>(values, out);
    case JackknifeMethod::Vector: break;
  }
  if constexpr (std::is_same_v<T, float>) {
    return jackknife::VectorPassSums(values, out);
  } else {
    ERRSCOPE_EXPECTS(method != JackknifeMethod::Vector);
    return false;
  }
}

}  // namespace

template <typename T>
JackknifeResult<T> Jackknife(std::span<const T> values, const JackknifeProgress& progress, JackknifeMethod method,
                             std::span<SeriesSums<T>> passSums) {
  ERRSCOPE_EXPECTS(values.size() >= 3);
  ERRSCOPE_EXPECTS(passSums.empty() || passSums.size() == values.size());
  const Ext n = static_cast<Ext>(values.size());
  JackknifeResult<T> result;
  result.wholeStdDev = SampleStdDev<T>(AccumulateSums<T>(values), n);

  std::vector<SeriesSums<T>> ownSums;
  if (passSums.empty()) {
    ownSums.resize(values.size());
    passSums = ownSums;
  }
  // The mean of the pseudo-values n·s − (n − 1)·s(j), summed for j = 1..n in order.
  const bool summed = PassSums<T>(values, method, passSums);
  T total = 0;
  for (std::size_t j = 0; j < values.size(); ++j) {
    // A sum overflowed: the literal passes, one at a time, fail where they fail.
    if (!summed) passSums[j] = AccumulateSums<T>(values, j);
    const T leftOut = SampleStdDev<T>(passSums[j], n - 1);
    total = StoreAs<T>(Ext{total} + (n * result.wholeStdDev - (n - 1) * leftOut));
    if (progress) progress(static_cast<int>(j + 1));
  }
  // For values all but equal the rounded pseudo-values can sum to slightly
  // below zero; a standard deviation is never negative.
  const T stdDev = StoreAs<T>(Divide(total, n));
  result.stdDev = stdDev < 0 ? T(0) : stdDev;
  return result;
}

template JackknifeMethod FastestJackknifeMethod<float>();
template JackknifeMethod FastestJackknifeMethod<double>();
template JackknifeResult<float> Jackknife<float>(std::span<const float>, const JackknifeProgress&, JackknifeMethod,
                                                 std::span<SeriesSums<float>>);
template JackknifeResult<double> Jackknife<double>(std::span<const double>, const JackknifeProgress&,
                                                   JackknifeMethod, std::span<SeriesSums<double>>);

}  // namespace errscope

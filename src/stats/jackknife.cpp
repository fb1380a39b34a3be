#include "stats/jackknife.h"

#include <array>
#include <vector>

#include "core/contract.h"
#include "stats/jackknife_passes.h"

namespace errscope {

namespace jackknife {

namespace {

// Passes first .. first + Lanes − 1 (lane k leaves out values[first + k]),
// continued from `start`, the sums of values[0 .. from − 1], with from ≤ first.
// The sums are kept in separate arrays so that they stay in registers.
template <std::size_t Lanes>
void InterleavedPasses(std::span<const float> values, std::size_t first, std::size_t from, SeriesSums start,
                       std::span<SeriesSums> out) {
  std::array<float, Lanes> sum, sumOfSquares;
  sum.fill(start.sum);
  sumOfSquares.fill(start.sumOfSquares);
  for (std::size_t i = from; i < values.size(); ++i)
    for (std::size_t k = 0; k < Lanes; ++k)
      if (i != first + k) SeriesSums::add(sum[k], sumOfSquares[k], values[i]);
  for (std::size_t k = 0; k < Lanes; ++k) out[first + k] = {sum[k], sumOfSquares[k]};
}

// The scalar steps fail through fail(msg::Overflow); here that is a false.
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

bool LiteralPassSums(std::span<const float> values, std::span<SeriesSums> out) {
  return WithoutOverflow([&] {
    constexpr std::size_t Lanes = 4;
    std::size_t j = 0;
    for (; j + Lanes <= values.size(); j += Lanes) InterleavedPasses<Lanes>(values, j, 0, {}, out);
    for (; j < values.size(); ++j) InterleavedPasses<1>(values, j, 0, {}, out);
  });
}

bool SharedPrefixPassSums(std::span<const float> values, std::span<SeriesSums> out) {
  return WithoutOverflow([&] {
    constexpr std::size_t Lanes = 4;
    SeriesSums prefix;  // the sums of values[0 .. covered − 1]
    std::size_t covered = 0;
    const auto prefixTo = [&](std::size_t j) {
      for (; covered < j; ++covered) prefix.add(values[covered]);
      return prefix;
    };
    std::size_t j = 0;
    for (; j + Lanes <= values.size(); j += Lanes) InterleavedPasses<Lanes>(values, j, j, prefixTo(j), out);
    for (; j < values.size(); ++j) InterleavedPasses<1>(values, j, j, prefixTo(j), out);
  });
}

}  // namespace jackknife

JackknifeMethod FastestJackknifeMethod() {
  return jackknife::VectorPassesSupported() ? JackknifeMethod::Vector : JackknifeMethod::SharedPrefix;
}

namespace {

bool PassSums(std::span<const float> values, JackknifeMethod method, std::span<SeriesSums> out) {
  switch (method) {
    case JackknifeMethod::Literal:
      return jackknife::LiteralPassSums(values, out);
    case JackknifeMethod::SharedPrefix:
      return jackknife::SharedPrefixPassSums(values, out);
    case JackknifeMethod::Vector:
      break;
  }
  return jackknife::VectorPassSums(values, out);
}

}  // namespace

JackknifeResult Jackknife(std::span<const float> values, const JackknifeProgress& progress, JackknifeMethod method,
                          std::span<SeriesSums> passSums) {
  ERRSCOPE_EXPECTS(values.size() >= 3);
  ERRSCOPE_EXPECTS(passSums.empty() || passSums.size() == values.size());
  const Ext n = static_cast<Ext>(values.size());
  JackknifeResult result;
  result.wholeStdDev = SampleStdDev(AccumulateSums(values), n);

  std::vector<SeriesSums> ownSums;
  if (passSums.empty()) {
    ownSums.resize(values.size());
    passSums = ownSums;
  }
  // Mean of the pseudo-values n·s − (n − 1)·s(j), summed for j = 1..n in order.
  float total = 0;
  const auto addPseudoValue = [&](std::size_t j) {
    const float leftOut = SampleStdDev(passSums[j], n - 1);
    total = store(Ext{total} + (n * result.wholeStdDev - (n - 1) * leftOut));
    if (progress) progress(static_cast<int>(j + 1));
  };
  if (PassSums(values, method, passSums)) {
    for (std::size_t j = 0; j < values.size(); ++j) addPseudoValue(j);
  } else {
    // A sum overflowed: the literal passes, one at a time, fail where they fail.
    for (std::size_t j = 0; j < values.size(); ++j) {
      passSums[j] = AccumulateSums(values, j);
      addPseudoValue(j);
    }
  }
  // For values all but equal the rounded pseudo-values can sum to slightly
  // below zero; a standard deviation is never negative.
  const float stdDev = store(divide(total, n));
  result.stdDev = stdDev < 0 ? 0.0f : stdDev;
  return result;
}

namespace {

// The leave-one-out sums of every pass as the sums of the values before it
// plus those of the values after it.
template <typename T>
std::vector<BasicSeriesSums<T>> PrefixSuffixPassSums(std::span<const T> values) {
  const std::size_t n = values.size();
  std::vector<BasicSeriesSums<T>> after(n + 1);  // after[j]: the sums of values[j .. n − 1]
  for (std::size_t j = n; j-- > 0;) {
    after[j] = after[j + 1];
    after[j].add(values[j]);
  }
  std::vector<BasicSeriesSums<T>> passes(n);
  BasicSeriesSums<T> before;  // the sums of values[0 .. j − 1]
  for (std::size_t j = 0; j < n; ++j) {
    passes[j] = {storeAs<T>(Ext{before.sum} + after[j + 1].sum),
                 storeAs<T>(Ext{before.sumOfSquares} + after[j + 1].sumOfSquares)};
    before.add(values[j]);
  }
  return passes;
}

}  // namespace

template <typename T>
BasicJackknifeResult<T> PlainJackknife(std::span<const std::type_identity_t<T>> values,
                                       const JackknifeProgress& progress, PlainPasses passes) {
  ERRSCOPE_EXPECTS(values.size() >= 3);
  const Ext n = static_cast<Ext>(values.size());
  BasicJackknifeResult<T> result;
  result.wholeStdDev = SampleStdDev<T>(AccumulateSums<T>(values), n);
  std::vector<BasicSeriesSums<T>> passSums;
  if (passes == PlainPasses::PrefixSuffix) passSums = PrefixSuffixPassSums<T>(values);
  // Mean of the pseudo-values n·s − (n − 1)·s(j), summed for j = 1..n in order.
  T total = 0;
  for (std::size_t j = 0; j < values.size(); ++j) {
    const BasicSeriesSums<T> sums = passes == PlainPasses::Literal ? AccumulateSums<T>(values, j) : passSums[j];
    const T leftOut = SampleStdDev<T>(sums, n - 1);
    total = storeAs<T>(Ext{total} + (n * result.wholeStdDev - (n - 1) * leftOut));
    if (progress) progress(static_cast<int>(j + 1));
  }
  // For values all but equal the rounded pseudo-values can sum to slightly
  // below zero; a standard deviation is never negative.
  const T stdDev = storeAs<T>(divide(total, n));
  result.stdDev = stdDev < 0 ? T(0) : stdDev;
  return result;
}

template BasicJackknifeResult<float> PlainJackknife<float>(std::span<const float>, const JackknifeProgress&,
                                                           PlainPasses);
template BasicJackknifeResult<double> PlainJackknife<double>(std::span<const double>, const JackknifeProgress&,
                                                             PlainPasses);

}  // namespace errscope

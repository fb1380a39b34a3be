#include "stats/jackknife.h"

#include <array>
#include <atomic>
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

constexpr std::size_t Lanes = 4;
constexpr std::size_t PassesPerTask = 64;
constexpr std::size_t ParallelPassesFrom = 2 * PassesPerTask;

// The literal passes begin .. end − 1, four at a time.
template <typename T>
void LiteralPasses(std::span<const T> values, std::size_t begin, std::size_t end, std::span<SeriesSums<T>> out) {
  std::size_t j = begin;
  for (; j + Lanes <= end; j += Lanes) InterleavedPasses<T, Lanes>(values, j, 0, {}, out);
  for (; j < end; ++j) InterleavedPasses<T, 1>(values, j, 0, {}, out);
}

// The shared-prefix passes begin .. end − 1, four at a time, from `prefix`,
// the sums of values[0 .. begin − 1].
template <typename T>
void SharedPrefixPasses(std::span<const T> values, std::size_t begin, std::size_t end, SeriesSums<T> prefix,
                        std::span<SeriesSums<T>> out) {
  std::size_t covered = begin;  // prefix holds the sums of values[0 .. covered − 1]
  const auto prefixTo = [&](std::size_t j) {
    for (; covered < j; ++covered) prefix.add(values[covered]);
    return prefix;
  };
  std::size_t j = begin;
  for (; j + Lanes <= end; j += Lanes) InterleavedPasses<T, Lanes>(values, j, j, prefixTo(j), out);
  for (; j < end; ++j) InterleavedPasses<T, 1>(values, j, j, prefixTo(j), out);
}

// passes(begin, end) for the tasks of PassesPerTask passes on `parallel`;
// false when one of them overflows.
template <typename Passes>
bool PassesInTasks(std::size_t n, const ParallelFor& parallel, const Passes& passes) {
  std::atomic<bool> overflowed = false;
  ForEachPart(parallel, n, PassesPerTask, [&](std::size_t begin, std::size_t end) {
    if (!WithoutOverflow([&] { passes(begin, end); })) overflowed = true;
  });
  return !overflowed;
}

}  // namespace

template <typename T>
bool LiteralPassSums(std::span<const T> values, std::span<SeriesSums<T>> out, const ParallelFor& parallel) {
  const std::size_t n = values.size();
  if (!parallel || n < ParallelPassesFrom) return WithoutOverflow([&] { LiteralPasses<T>(values, 0, n, out); });
  return PassesInTasks(n, parallel, [&](std::size_t begin, std::size_t end) { LiteralPasses<T>(values, begin, end, out); });
}

template <typename T>
bool SharedPrefixPassSums(std::span<const T> values, std::span<SeriesSums<T>> out, const ParallelFor& parallel) {
  const std::size_t n = values.size();
  if (!parallel || n < ParallelPassesFrom)
    return WithoutOverflow([&] { SharedPrefixPasses<T>(values, 0, n, {}, out); });
  // The sums of the values before each task's first pass, in order.
  std::vector<SeriesSums<T>> starts((n + PassesPerTask - 1) / PassesPerTask);
  const bool started = WithoutOverflow([&] {
    for (std::size_t k = 1; k < starts.size(); ++k) {
      starts[k] = starts[k - 1];
      for (std::size_t i = (k - 1) * PassesPerTask; i < k * PassesPerTask; ++i) starts[k].add(values[i]);
    }
  });
  return started && PassesInTasks(n, parallel, [&](std::size_t begin, std::size_t end) {
           SharedPrefixPasses<T>(values, begin, end, starts[begin / PassesPerTask], out);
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

template bool LiteralPassSums<float>(std::span<const float>, std::span<SeriesSums<float>>, const ParallelFor&);
template bool LiteralPassSums<double>(std::span<const double>, std::span<SeriesSums<double>>, const ParallelFor&);
template bool SharedPrefixPassSums<float>(std::span<const float>, std::span<SeriesSums<float>>, const ParallelFor&);
template bool SharedPrefixPassSums<double>(std::span<const double>, std::span<SeriesSums<double>>,
                                           const ParallelFor&);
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
bool PassSums(std::span<const T> values, JackknifeMethod method, std::span<SeriesSums<T>> out,
              const ParallelFor& parallel) {
  switch (method) {
    case JackknifeMethod::Literal: return jackknife::LiteralPassSums<T>(values, out, parallel);
    case JackknifeMethod::SharedPrefix: return jackknife::SharedPrefixPassSums<T>(values, out, parallel);
    case JackknifeMethod::PrefixSuffix: return jackknife::PrefixSuffixPassSums<T>(values, out);
    case JackknifeMethod::Vector: break;
  }
  if constexpr (std::is_same_v<T, float>) {
    return jackknife::VectorPassSums(values, out, jackknife::SquareGuard::On, parallel);
  } else {
    ERRSCOPE_EXPECTS(method != JackknifeMethod::Vector);
    return false;
  }
}

}  // namespace

template <typename T>
JackknifeResult<T> Jackknife(std::span<const T> values, const JackknifeProgress& progress, JackknifeMethod method,
                             std::span<SeriesSums<T>> passSums, const ParallelFor& parallel) {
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
  const bool summed = PassSums<T>(values, method, passSums, parallel);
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
                                                 std::span<SeriesSums<float>>, const ParallelFor&);
template JackknifeResult<double> Jackknife<double>(std::span<const double>, const JackknifeProgress&,
                                                   JackknifeMethod, std::span<SeriesSums<double>>,
                                                   const ParallelFor&);

}  // namespace errscope

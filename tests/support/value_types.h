#pragma once
// Typed tests of the kernels over the value types they are instantiated for:
// the type list, readable names (NormalMeasures/Float.MatchesWorkedExample)
// and how far a result may lie from the exact value of its formula, per type.
//
//   template <typename T> class NormalMeasures : public ::testing::Test {};
//   TYPED_TEST_SUITE(NormalMeasures, testing::ValueTypes, testing::ValueTypeNames);
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <type_traits>

namespace errscope::testing {

using ValueTypes = ::testing::Types<float, double>;

// "Float" and "Double" after the suite's name.
struct ValueTypeNames {
  template <typename T>
  static std::string GetName(int) {
    static_assert(std::is_same_v<T, float> || std::is_same_v<T, double>);
    return std::is_same_v<T, float> ? "Float" : "Double";
  }
};

// The relative distance a kernel's result may keep from the exact value of
// its formula (computed at high precision, without the kernel's roundings).
// - float: 4 units in the last place.  Every stored step rounds to single
//   precision, half a unit each, and a spot value passes through a few.
// - double: 1e-12.  The same formulas in double storage come within a few
//   units of 2^-52; the bound is on the formula's value, not on the bits,
//   so that a more accurate double computation meets it as well.
// Where rounding errors grow with the length of a series, a test says so
// and scales this bound.
template <typename T>
inline constexpr double RelativeTolerance = std::is_same_v<T, float> ? 4 * std::numeric_limits<float>::epsilon() : 1e-12;

// The same for a result that is its exact value rounded once to T (a
// quotient or a root of exact sums): one unit in the last place in float.
template <typename T>
inline constexpr double RoundingTolerance = std::is_same_v<T, float> ? std::numeric_limits<float>::epsilon() : 1e-12;

// The absolute tolerances for the exact value `expected`.
template <typename T>
double ToleranceAt(double expected) {
  return RelativeTolerance<T> * std::fabs(expected);
}
template <typename T>
double RoundingToleranceAt(double expected) {
  return RoundingTolerance<T> * std::fabs(expected);
}

}  // namespace errscope::testing

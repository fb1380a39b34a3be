#pragma once
// The slope of two points as the real number it is.
//
// A slope is the real quotient (y1 − y0)/(x1 − x0) of the stored values
// (float or double, held as double without change), x0 < x1.  Slopes are
// compared exactly: a/b < c/d ⇔ a·d < c·b for b, d > 0, decided by the sign
// of the cross product, computed exactly.  An extended-precision estimate
// with an error bound answers first.  Within its bound of zero: when the
// four differences are exact in double or in extended precision (values of
// like size), the two products are formed exactly from the significands in
// 128-bit whole numbers and compared; otherwise a difference of two doubles
// is exact as two extended-precision numbers (Knuth's TwoSum), a product of
// two extended numbers is exact as two more (Dekker's product, Veltkamp's
// splitting), and the sign of their sum comes from a nonoverlapping
// expansion built by Shewchuk's Grow-Expansion (Shewchuk 1997, "Adaptive
// precision floating-point arithmetic and fast robust geometric
// predicates").  The extended range holds every such product of doubles
// without overflow or underflow, so none of these steps is ever inexact.
#include <cstdint>

#include "core/arith.h"

namespace errscope {

struct SlopePoint {
  double x, y;
};

// The slope from `from` to `to`, from.x < to.x.
struct Slope {
  SlopePoint from, to;
};

// The sign of (a1.y − a0.y)(b1.x − b0.x) − (b1.y − b0.y)(a1.x − a0.x),
// exactly: with b1.x > b0.x, the sign of key(a1) − key(a0) for the keys
// y − s·x at the slope s from b0 to b1; with a1.x > a0.x as well, the sign
// of slope(a) − slope(b).
int CrossSign(const SlopePoint& a0, const SlopePoint& a1, const SlopePoint& b0, const SlopePoint& b1);

// −1, 0 or +1 as slope a is below, equal to or above slope b, exactly.
inline int CompareSlopes(const Slope& a, const Slope& b) { return CrossSign(a.from, a.to, b.from, b.to); }

// The slope correctly rounded to T (to nearest, ties to even).  A slope
// beyond T's range is the fatal "Overflow".
template <typename T>
T RoundSlope(const Slope& s);

// The mean (slope a + slope b)/2, correctly rounded to T the same way.
template <typename T>
T RoundMeanOfSlopes(const Slope& a, const Slope& b);

// The intercepts y − s·x of lines of slope s through points, s a double.
// −1, 0 or +1 as the intercept through a is below, equal to or above the
// one through b, exactly.
inline int CompareIntercepts(const SlopePoint& a, const SlopePoint& b, double slope) {
  return CrossSign(b, a, SlopePoint{0, 0}, SlopePoint{1, slope});
}

// The intercept through p estimated in extended precision: one product and
// one difference, each rounded once.
inline Ext EstimateIntercept(const SlopePoint& p, double slope) { return Ext{p.y} - Ext{slope} * p.x; }

// The intercept through p, and the mean of those through p and q,
// correctly rounded to T the same way.
template <typename T>
T RoundIntercept(const SlopePoint& p, double slope);
template <typename T>
T RoundMeanOfIntercepts(const SlopePoint& p, const SlopePoint& q, double slope);

}  // namespace errscope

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

// A slope the regression selected, as the real number it is: one pair's
// slope, or the mean of two pairs' slopes (the median of an even count),
// held as b = P/Q with P and Q exact (Q > 0): dy/dx for one pair,
// (dy1·dx2 + dy2·dx1)/(2·dx1·dx2) for a mean.
class SlopeValue {
 public:
  explicit SlopeValue(const Slope& s);
  // (a + b)/2; a slope equal to b exactly is held as b alone.
  SlopeValue(const Slope& a, const Slope& b);

  bool isMean() const { return mean_; }
  const Slope& first() const { return first_; }
  const Slope& second() const { return second_; }
  // An extended estimate and a bound on its distance from the exact value.
  Ext estimate() const { return estimate_; }
  Ext error() const { return error_; }

  // P and Q as nonoverlapping expansions of extended numbers, largest last.
  struct Terms {
    Ext component[16];
    int length = 0;
  };
  const Terms& numerator() const { return p_; }
  const Terms& denominator() const { return q_; }

 private:
  Slope first_, second_;
  bool mean_ = false;
  Ext estimate_ = 0, error_ = 0;
  Terms p_, q_;
};

// The slope value correctly rounded to T (a mean as RoundMeanOfSlopes).
template <typename T>
T RoundSlope(const SlopeValue& s);

// The intercepts c = y − b·x of the lines of slope b through points, and
// the points' positions x + b·y along such a line, compared exactly: −1, 0
// or +1 as the first is below, equal to or above the second.
int CompareIntercepts(const SlopePoint& a, const SlopePoint& b, const SlopeValue& slope);
// c(p) against the mean of c(m0) and c(m1).
int CompareToMeanIntercept(const SlopePoint& p, const SlopePoint& m0, const SlopePoint& m1, const SlopeValue& slope);
int ComparePositions(const SlopePoint& a, const SlopePoint& b, const SlopeValue& slope);

// Extended estimates of an intercept and a position: within
// |x|·slope.error() + 2^-62·(|x·b| + |y|) of the intercept, and
// |y|·slope.error() + 2^-62·(|x| + |y·b|) of the position, b the estimate.
inline Ext EstimateIntercept(const SlopePoint& p, Ext slope) { return Ext{p.y} - slope * p.x; }
inline Ext EstimatePosition(const SlopePoint& p, Ext slope) { return Ext{p.x} + slope * p.y; }

// The intercept through p, and the mean of those through p and q,
// correctly rounded to T (to nearest, ties to even).
template <typename T>
T RoundIntercept(const SlopePoint& p, const SlopeValue& slope);
template <typename T>
T RoundMeanOfIntercepts(const SlopePoint& p, const SlopePoint& q, const SlopeValue& slope);

// The difference tested − standard at the level X of the line of slope b
// through p, c(p) + (b − 1)·X, and of the line through the mean of the
// intercepts through p and q, correctly rounded to T (to nearest, ties to
// even).
template <typename T>
T RoundBiasAt(const SlopePoint& p, const SlopeValue& slope, double level);
template <typename T>
T RoundMeanBiasAt(const SlopePoint& p, const SlopePoint& q, const SlopeValue& slope, double level);

}  // namespace errscope

#pragma once
// Order statistics of the slopes (y_j − y_i)/(x_j − x_i) between all pairs
// of points with distinct x, without listing the n(n − 1)/2 pairs: a
// randomised slope selection after Matoušek (1991) and Raymaekers and Dufey
// (2022), in expected O(n log n).
//
// A slope value s orders the points by their intercept y − s·x.  Taken in
// the order of x, a pair is inverted in that order exactly when its slope
// is below s, so the pairs below s are counted by a merge sort, and the
// pairs between two values lo < hi are the inversions, under the intercepts
// at hi, of the order by the intercepts at lo.  Each round draws a random
// sample of the pairs between the current bounds while it counts them,
// narrows the bounds around each wanted rank from the sample's order
// statistics, and ends by listing the pairs between bounds that hold at most
// a few n of them, whose slopes are then computed exactly as a listing of
// all pairs would compute them.
//
// The bounds are drawn at random between two distinct sampled slopes, so
// they fall on no slope of the data (whose intercept comparisons would be
// decided by rounding).  A slope value shared by more pairs than the listing
// allows (data on a grid) is recognised when every sampled slope within
// 2^-40 of it relative to its size equals it.
#include <cstdint>
#include <random>
#include <span>
#include <vector>

#include "core/arith.h"

namespace errscope {

struct SlopeSelectionTuning {
  std::size_t listLimit = 0;   // bounds holding at most this many pairs are listed (0: max(4n, 65536))
  std::size_t sampleSize = 0;  // pairs drawn per round (0: max(4n, 4096))
  std::uint64_t seed = 0x5EED5107E5ULL;
};

class PairwiseSlopes {
 public:
  // The points (x[i], y[i]), values of float or double held in extended
  // precision.
  PairwiseSlopes(std::span<const Ext> x, std::span<const Ext> y, SlopeSelectionTuning tuning = {});

  // The pairs with distinct x: their slopes are finite.
  std::int64_t finiteCount() const { return finiteCount_; }

  // The ranks-th smallest finite slopes (1 ≤ rank ≤ finiteCount()), each
  // the quotient (y_j − y_i)/(x_j − x_i) of one pair in extended precision.
  std::vector<Ext> select(std::span<const std::int64_t> ranks);

  // Passes over the points made so far (merge sorts), for tests.
  int passes() const { return passes_; }

 private:
  struct Bound {
    bool infinite;
    Ext value;
  };
  // An intercept held exactly as two doubles (its rounding and the rest),
  // compared in that order: the extended value's order at double speed.
  // The point's coordinates travel with it, so that listing the pairs of a
  // run reads memory in order.
  struct Item {
    double high, low;
    double x, y;
    std::uint32_t pos;
  };
  struct PassResult {
    std::int64_t below = 0;    // pairs below lo
    std::int64_t between = 0;  // pairs between lo and hi
    bool complete = false;     // `slopes` holds every pair between
    std::vector<Ext> slopes;   // the listed or sampled slopes
  };
  struct Rank {
    std::int64_t rank;
    std::size_t index;
  };

  Ext keyAt(Bound bound, bool lower, std::uint32_t pos) const;
  void setKey(Item& item, Ext key) const;
  PassResult sampleAll();
  Ext slope(std::uint32_t i, std::uint32_t j) const { return (y_[j] - y_[i]) / (x_[j] - x_[i]); }
  static Ext slope(const Item& a, const Item& b) { return (Ext{b.y} - a.y) / (Ext{b.x} - a.x); }
  PassResult pass(Bound lo, Bound hi, double expected);
  std::vector<Rank> solve(const std::vector<Rank>& ranks, Bound lo, Bound hi, double expected, int depth, Ext tie,
                          bool tieCandidate);
  Ext between(Ext a, Ext b);

  std::vector<Ext> x_, y_;    // sorted by (x, y)
  std::vector<Ext> xc_, yc_;  // the same about a central point, for the intercepts
  std::int64_t finiteCount_ = 0;
  std::size_t listLimit_, sampleSize_;
  std::mt19937_64 random_;
  std::vector<Item> items_, buffer_;
  Ext slopeScale_ = 1;
  std::vector<Ext> answers_;
  int passes_ = 0;
};

}  // namespace errscope

#include "stats/slope_selection.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "core/contract.h"
#include "stats/inversion_count.h"

namespace errscope {
namespace {

bool SameBound(bool infiniteA, Ext a, bool infiniteB, Ext b) { return infiniteA == infiniteB && (infiniteA || a == b); }

}  // namespace

PairwiseSlopes::PairwiseSlopes(std::span<const Ext> x, std::span<const Ext> y, SlopeSelectionTuning tuning)
    : random_(tuning.seed) {
  ERRSCOPE_EXPECTS(x.size() == y.size());
  ERRSCOPE_EXPECTS(x.size() < (std::size_t{1} << 32));
  for (std::size_t i = 0; i < x.size(); ++i)
    ERRSCOPE_EXPECTS(static_cast<double>(x[i]) == x[i] && static_cast<double>(y[i]) == y[i]);
  const std::size_t n = x.size();
  listLimit_ = tuning.listLimit ? tuning.listLimit : std::max<std::size_t>(4 * n, 65536);
  sampleSize_ = tuning.sampleSize ? tuning.sampleSize : std::max<std::size_t>(4 * n, 4096);
  std::vector<std::uint32_t> order(n);
  std::iota(order.begin(), order.end(), 0u);
  std::sort(order.begin(), order.end(),
            [&](std::uint32_t i, std::uint32_t j) { return x[i] < x[j] || (x[i] == x[j] && y[i] < y[j]); });
  x_.resize(n);
  y_.resize(n);
  for (std::size_t i = 0; i < n; ++i) x_[i] = x[order[i]], y_[i] = y[order[i]];
  // The intercepts are taken about a point of the data, so that an offset
  // common to all values does not dilute their comparisons.
  xc_.resize(n);
  yc_.resize(n);
  if (n > 0) {
    std::vector<Ext> sortedY(y_);
    std::nth_element(sortedY.begin(), sortedY.begin() + static_cast<std::ptrdiff_t>(n / 2), sortedY.end());
    const Ext cx = x_[n / 2], cy = sortedY[n / 2];
    for (std::size_t i = 0; i < n; ++i) xc_[i] = x_[i] - cx, yc_[i] = y_[i] - cy;
    const Ext rangeX = x_.back() - x_.front();
    const auto [minY, maxY] = std::minmax_element(y_.begin(), y_.end());
    if (rangeX > 0 && *maxY > *minY) slopeScale_ = (*maxY - *minY) / rangeX;
  }
  const auto count = static_cast<std::int64_t>(n);
  finiteCount_ = count * (count - 1) / 2;
  for (std::size_t start = 0, i = 1; i <= n; ++i) {
    if (i == n || x_[i] != x_[start]) {
      const auto g = static_cast<std::int64_t>(i - start);
      finiteCount_ -= g * (g - 1) / 2;
      start = i;
    }
  }
}

// The intercept of point pos at a bound.  At −∞ (a lower bound) the order is
// that of x itself, with no pair below; at +∞ (an upper bound) every pair of
// distinct x is below, equal x keeping equal keys.
Ext PairwiseSlopes::keyAt(Bound bound, bool lower, std::uint32_t pos) const {
  if (bound.infinite) return lower ? static_cast<Ext>(pos) : -x_[pos];
  return yc_[pos] - bound.value * xc_[pos];
}

void PairwiseSlopes::setKey(Item& item, Ext key) const {
  item.high = static_cast<double>(key);
  item.low = static_cast<double>(key - item.high);
}

// The first round over all pairs draws them directly, two points at random,
// when most pairs have distinct x.
PairwiseSlopes::PassResult PairwiseSlopes::sampleAll() {
  PassResult result;
  result.between = finiteCount_;
  const auto n = static_cast<std::uint32_t>(x_.size());
  std::uniform_int_distribution<std::uint32_t> point(0, n - 1);
  while (result.slopes.size() < sampleSize_) {
    std::uint32_t i = point(random_), j = point(random_);
    if (x_[i] == x_[j]) continue;
    if (i > j) std::swap(i, j);
    result.slopes.push_back(slope(i, j));
  }
  return result;
}

Ext PairwiseSlopes::between(Ext a, Ext b) {
  const Ext u = std::uniform_real_distribution<double>(0.25, 0.75)(random_);
  Ext v = a + (b - a) * u;
  if (!(a < v && v < b)) v = a / 2 + b / 2;
  return v;
}

// One pass: sort by the intercepts at lo (the inversions are the pairs
// below lo), then by those at hi; the pairs that cross are between lo and
// hi.  They are listed when at most `expected` ≤ listLimit_ are expected,
// else drawn each with probability sampleSize_/expected by geometric skips.
// A crossing pair whose first point comes later in x was also below lo
// (only rounding at bounds closer than the intercepts' precision makes
// one): it is left out of the listing.
PairwiseSlopes::PassResult PairwiseSlopes::pass(Bound lo, Bound hi, double expected) {
  ++passes_;
  const std::size_t n = x_.size();
  items_.resize(n);
  for (std::uint32_t i = 0; i < n; ++i) {
    items_[i].pos = i;
    items_[i].x = static_cast<double>(x_[i]);
    items_[i].y = static_cast<double>(y_[i]);
    setKey(items_[i], keyAt(lo, true, i));
  }
  PassResult result;
  const auto byKey = [](const Item& a, const Item& b) { return a.high < b.high || (a.high == b.high && a.low < b.low); };
  result.below = MergeSortCounting(items_, buffer_, byKey, [](const Item*, const Item*, const Item&) {});
  for (Item& item : items_) setKey(item, keyAt(hi, false, item.pos));
  ++passes_;

  if (expected <= static_cast<double>(listLimit_)) {
    const std::size_t cap = 4 * listLimit_;
    std::int64_t listed = 0;
    bool overflow = false;
    result.between = MergeSortCounting(items_, buffer_, byKey, [&](const Item* first, const Item* last, const Item& right) {
      if (overflow) return;
      for (const Item* left = first; left != last; ++left) {
        if (left->pos >= right.pos) continue;
        if (result.slopes.size() == cap) {
          overflow = true;
          return;
        }
        result.slopes.push_back(slope(*left, right));
        ++listed;
      }
    });
    if (!overflow) {
      result.between = listed;
      result.complete = true;
      return result;
    }
    // Far more pairs than expected: no listing and no fair sample, only
    // their count, with which the caller draws one.
    result.slopes.clear();
    return result;
  }

  const double probability = static_cast<double>(sampleSize_) / expected;
  if (probability >= 1) {
    // Every pair is drawn: a listing after all.
    std::int64_t listed = 0;
    MergeSortCounting(items_, buffer_, byKey, [&](const Item* first, const Item* last, const Item& right) {
      for (const Item* left = first; left != last; ++left)
        if (left->pos < right.pos) result.slopes.push_back(slope(*left, right)), ++listed;
    });
    result.between = listed;
    result.complete = true;
    return result;
  }
  std::geometric_distribution<std::int64_t> skips(probability);
  std::int64_t skip = skips(random_);
  result.between = MergeSortCounting(items_, buffer_, byKey, [&](const Item* first, const Item* last, const Item& right) {
    const std::int64_t run = last - first;
    while (skip < run) {
      const Item& left = first[skip];
      if (left.pos < right.pos) result.slopes.push_back(slope(left, right));
      skip += 1 + skips(random_);
    }
    skip -= run;
  });
  return result;
}

// Finds the ranks between lo and hi; returns those that turned out to lie
// outside (a sample's bounds can miss), for the caller to look for again.
std::vector<PairwiseSlopes::Rank> PairwiseSlopes::solve(const std::vector<Rank>& ranks, Bound lo, Bound hi,
                                                        double expected, int depth, Ext tie, bool tieCandidate) {
  // Most pairs of distinct x: the first round draws them directly.
  const bool root = lo.infinite && hi.infinite;
  const auto all = static_cast<double>(x_.size()) * static_cast<double>(x_.size() - 1) / 2;
  PassResult p = root && expected > static_cast<double>(listLimit_) &&
                         static_cast<double>(finiteCount_) >= all / 2 && x_.size() >= 2
                     ? sampleAll()
                     : pass(lo, hi, expected);
  std::vector<Rank> outside, inside;
  for (const Rank& r : ranks) (r.rank > p.below && r.rank <= p.below + p.between ? inside : outside).push_back(r);
  if (inside.empty()) return outside;
  // The sample's order statistics and neighbours by selection and scans,
  // in O(size) each: sorting millions of slopes would cost more than the
  // passes.
  std::vector<Ext>& s = p.slopes;
  const auto orderStatistic = [&](std::ptrdiff_t k) {
    const auto at = s.begin() + std::clamp<std::ptrdiff_t>(k, 0, static_cast<std::ptrdiff_t>(s.size()) - 1);
    std::nth_element(s.begin(), at, s.end());
    return *at;
  };
  const auto largestBelow = [&](Ext v, Ext& found) {
    bool any = false;
    for (const Ext e : s)
      if (e < v && (!any || e > found)) found = e, any = true;
    return any;
  };
  const auto smallestAbove = [&](Ext v, Ext& found) {
    bool any = false;
    for (const Ext e : s)
      if (e > v && (!any || e < found)) found = e, any = true;
    return any;
  };
  if (p.complete) {
    for (const Rank& r : inside) answers_[r.index] = orderStatistic(r.rank - p.below - 1);
    return outside;
  }
  const double inBracket = static_cast<double>(p.between);
  if (s.empty()) {
    std::vector<Rank> rest = solve(inside, lo, hi, inBracket, depth + 1, tie, tieCandidate);
    outside.insert(outside.end(), rest.begin(), rest.end());
    return outside;
  }
  const auto size = static_cast<double>(s.size());
  // A value shared by more pairs than can be listed: every sampled slope
  // about it equals it.
  const auto [least, most] = std::minmax_element(s.begin(), s.end());
  if ((tieCandidate && *least == tie && *most == tie) || depth > 200) {
    for (const Rank& r : inside) {
      const double centre = (static_cast<double>(r.rank - p.below) - 0.5) / inBracket * size;
      answers_[r.index] = orderStatistic(static_cast<std::ptrdiff_t>(centre));
    }
    return outside;
  }

  // A window of the sample about each rank, four standard deviations of the
  // sampled rank either side; ranks whose windows overlap go on together.
  // A window as wide as the sample would not narrow the bounds: it is then
  // taken narrower (a miss costs a new round, not a wrong answer), and
  // windows are joined only while the joined one spans at most half the
  // sample, so that every round narrows each group's bounds.
  struct Window {
    std::ptrdiff_t first, last;
    std::vector<Rank> ranks;
  };
  const auto end = static_cast<std::ptrdiff_t>(s.size());
  const auto narrows = [&](std::ptrdiff_t first, std::ptrdiff_t last) { return first > 0 || last < end - 1; };
  std::vector<Window> windows;
  for (const Rank& r : inside) {
    const double f = (static_cast<double>(r.rank - p.below) - 0.5) / inBracket;
    const double centre = f * size, deviation = std::sqrt(size * f * (1 - f));
    std::ptrdiff_t first = 0, last = 0;
    for (double spread = 4; spread > 0.05; spread /= 2) {
      first = static_cast<std::ptrdiff_t>(std::floor(centre - spread * deviation - 1));
      last = static_cast<std::ptrdiff_t>(std::ceil(centre + spread * deviation + 1));
      if (narrows(first, last)) break;
    }
    if (!windows.empty() && first <= windows.back().last &&
        2 * (std::max(last, windows.back().last) - windows.back().first) <= end) {
      windows.back().last = std::max(windows.back().last, last);
      windows.back().ranks.push_back(r);
    } else {
      windows.push_back({first, last, {r}});
    }
  }
  for (Window& w : windows) {
    const bool keepLo = w.first <= 0, keepHi = w.last >= end - 1;
    const Ext firstValue = orderStatistic(w.first);
    const Ext lastValue = orderStatistic(w.last);
    // Sub-brackets to look in, in turn, each given the ranks the one before
    // missed; what the last misses goes back to the caller.
    struct Try {
      Bound lo, hi;
      double expected;
      Ext tie;
      bool tieCandidate;
    };
    std::vector<Try> tries;
    Bound newLo = lo, newHi = hi;
    Ext neighbour = 0;
    if (!keepLo && largestBelow(firstValue, neighbour)) newLo = {false, between(neighbour, firstValue)};
    if (!keepHi && smallestAbove(lastValue, neighbour)) newHi = {false, between(lastValue, neighbour)};
    const double fraction =
        static_cast<double>(std::min(w.last, end - 1) - std::max<std::ptrdiff_t>(w.first, 0) + 1) / size;
    const bool progress = !SameBound(newLo.infinite, newLo.value, lo.infinite, lo.value) ||
                          !SameBound(newHi.infinite, newHi.value, hi.infinite, hi.value);
    if (firstValue == lastValue && !(progress && keepLo != keepHi)) {
      // One value fills the window: most likely the ranks' own, shared by
      // many pairs.  Look in a hair's breadth about it, then either side.
      const Ext width = std::ldexp(std::max(std::fabs(firstValue), slopeScale_), -40);
      const Bound tieLo{false, firstValue - width}, tieHi{false, firstValue + width};
      tries.push_back({tieLo, tieHi, inBracket * fraction, firstValue, true});
      tries.push_back({lo, tieLo, inBracket / 2, 0, false});
      tries.push_back({tieHi, hi, inBracket / 2, 0, false});
    } else if (progress) {
      tries.push_back({newLo, newHi, inBracket * fraction, 0, false});
      tries.push_back({lo, hi, inBracket, tie, tieCandidate});
    } else {
      // Tied values at both ends of the window: split between the two
      // distinct values nearest its middle.
      const Ext middle = orderStatistic((w.first + w.last) / 2);
      const Bound cut{false, smallestAbove(middle, neighbour) ? between(middle, neighbour)
                             : (largestBelow(middle, neighbour), between(neighbour, middle))};
      tries.push_back({lo, cut, inBracket / 2, 0, false});
      tries.push_back({cut, hi, inBracket / 2, 0, false});
    }
    std::vector<Rank> pending = w.ranks;
    for (const Try& t : tries) {
      if (pending.empty()) break;
      pending = solve(pending, t.lo, t.hi, t.expected, depth + 1, t.tie, t.tieCandidate);
    }
    outside.insert(outside.end(), pending.begin(), pending.end());
  }
  return outside;
}

std::vector<Ext> PairwiseSlopes::select(std::span<const std::int64_t> ranks) {
  answers_.assign(ranks.size(), 0);
  std::vector<Rank> wanted;
  for (std::size_t i = 0; i < ranks.size(); ++i) {
    ERRSCOPE_EXPECTS(ranks[i] >= 1 && ranks[i] <= finiteCount_);
    wanted.push_back({ranks[i], i});
  }
  std::sort(wanted.begin(), wanted.end(), [](const Rank& a, const Rank& b) { return a.rank < b.rank; });
  if (!wanted.empty()) {
    const std::vector<Rank> missed =
        solve(wanted, {true, 0}, {true, 0}, static_cast<double>(finiteCount_), 0, 0, false);
    ERRSCOPE_EXPECTS(missed.empty());  // every finite slope lies between −∞ and +∞
  }
  return answers_;
}

}  // namespace errscope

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
  const std::size_t n = x.size();
  listLimit_ = tuning.listLimit ? tuning.listLimit : std::max<std::size_t>(4 * n, 65536);
  sampleSize_ = tuning.sampleSize ? tuning.sampleSize : std::max<std::size_t>(2 * n, 4096);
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
  for (std::uint32_t i = 0; i < n; ++i) items_[i] = {keyAt(lo, true, i), i};
  PassResult result;
  const auto byKey = [](const Item& a, const Item& b) { return a.key < b.key; };
  result.below = MergeSortCounting(items_, buffer_, byKey, [](const Item*, const Item*, const Item&) {});
  for (Item& item : items_) item.key = keyAt(hi, false, item.pos);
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
        result.slopes.push_back(slope(left->pos, right.pos));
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
        if (left->pos < right.pos) result.slopes.push_back(slope(left->pos, right.pos)), ++listed;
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
      if (left.pos < right.pos) result.slopes.push_back(slope(left.pos, right.pos));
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
  PassResult p = pass(lo, hi, expected);
  std::vector<Rank> outside, inside;
  for (const Rank& r : ranks) (r.rank > p.below && r.rank <= p.below + p.between ? inside : outside).push_back(r);
  if (inside.empty()) return outside;
  std::vector<Ext>& s = p.slopes;
  std::sort(s.begin(), s.end());
  if (p.complete) {
    for (const Rank& r : inside) answers_[r.index] = s[static_cast<std::size_t>(r.rank - p.below - 1)];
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
  if ((tieCandidate && s.front() == tie && s.back() == tie) || depth > 200) {
    for (const Rank& r : inside) {
      const double centre = (static_cast<double>(r.rank - p.below) - 0.5) / inBracket * size;
      answers_[r.index] = s[std::min(s.size() - 1, static_cast<std::size_t>(std::max(0.0, centre)))];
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
    const Ext firstValue = s[static_cast<std::size_t>(std::clamp<std::ptrdiff_t>(w.first, 0, end - 1))];
    const Ext lastValue = s[static_cast<std::size_t>(std::clamp<std::ptrdiff_t>(w.last, 0, end - 1))];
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
    if (!keepLo) {
      const auto below = std::lower_bound(s.begin(), s.end(), firstValue);
      if (below != s.begin()) newLo = {false, between(*(below - 1), firstValue)};
    }
    if (!keepHi) {
      const auto above = std::upper_bound(s.begin(), s.end(), lastValue);
      if (above != s.end()) newHi = {false, between(lastValue, *above)};
    }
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
      const Ext middle = s[static_cast<std::size_t>(std::clamp<std::ptrdiff_t>((w.first + w.last) / 2, 0, end - 1))];
      auto split = std::upper_bound(s.begin(), s.end(), middle);
      if (split == s.end()) split = std::lower_bound(s.begin(), s.end(), middle);
      const Bound cut{false, between(*(split - 1), *split)};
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

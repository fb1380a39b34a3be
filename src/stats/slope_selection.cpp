#include "stats/slope_selection.h"

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <utility>

#include "core/arith.h"
#include "core/contract.h"
#include "core/parallel_for.h"
#include "core/uninitialised_allocator.h"
#include "stats/counting_merge_sort.h"
#include "stats/minus_one_slopes.h"
#include "stats/nearly_sorted_count.h"

namespace errscope {
namespace {

// Windows of the sample this many standard deviations either side of a
// rank's expected place: a miss costs one more round, never a wrong answer.
constexpr double WindowDeviations = 3;

// SplitMix64 (Steele, Lea and Flood 2014): small, fast and fixed by its
// seed; only the running time depends on it.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  // Uniform in 0..n − 1, n < 2^32.
  std::uint32_t below(std::uint32_t n) { return static_cast<std::uint32_t>(((next() >> 32) * n) >> 32); }
  // Uniform in (0, 1].
  double unit() { return static_cast<double>((next() >> 11) + 1) * 0x1p-53; }

 private:
  std::uint64_t state_;
};

// A point in a pass to some bound: its key there (in fixed point), and its
// place in the order of (x, y), which breaks ties.
struct __attribute__((packed, aligned(4))) Item {  // 12 bytes: the passes' arrays are most of the memory
  std::int64_t key;
  std::uint32_t pos;
};
static_assert(sizeof(Item) == 12);

// The long arrays are left uninitialised until written and offered 2 MB
// pages, as the core analysis's are.
using Items = std::vector<Item, UninitialisedAllocator<Item>>;

// The points in the order at a bound, by their places in the order of
// (x, y): all a later pass needs of it, since it keys the points afresh.
using Order = std::vector<std::uint32_t, UninitialisedAllocator<std::uint32_t>>;
using OrderPtr = std::shared_ptr<const Order>;

// A pair (from < to in the order of (x, y), so that x_from < x_to) with
// its slope estimated in extended precision, held exactly as two doubles
// (compared in that order: the extended order at double speed).
struct Candidate {
  double high, low;
  std::uint32_t from, to;
  Ext estimate() const { return Ext{high} + low; }
};

using Candidates = std::vector<Candidate, UninitialisedAllocator<Candidate>>;

// Two points drawn, by their places in the order of (x, y).
struct DrawnPair {
  std::uint32_t a, b;
};

bool ByEstimate(const Candidate& a, const Candidate& b) {
  return a.high < b.high || (a.high == b.high && a.low < b.low);
}

// Puts the candidates at the given sorted places of [begin, end) where a
// sort by estimate would put them, in O(size · log(places)).
template <typename Range>
void SelectPositions(Range& s, std::ptrdiff_t begin, std::ptrdiff_t end, std::span<const std::ptrdiff_t> places) {
  if (places.empty()) return;
  const std::size_t middle = places.size() / 2;
  const std::ptrdiff_t at = places[middle];
  std::nth_element(s.begin() + begin, s.begin() + at, s.begin() + end, ByEstimate);
  SelectPositions(s, begin, at, places.first(middle));
  SelectPositions(s, at + 1, end, places.subspan(middle + 1));
}

// The slope of a, b (a.x < b.x): two differences and a quotient rounded to
// extended precision, within 3.01·2^-64 of the exact value relative to it
// (doubles never leave the extended range).
Ext EstimateSlope(const SlopePoint& a, const SlopePoint& b) { return (Ext{b.y} - a.y) / (Ext{b.x} - a.x); }

Candidate MakeCandidate(const SlopePoint& a, const SlopePoint& b, std::uint32_t from, std::uint32_t to) {
  const Ext estimate = EstimateSlope(a, b);
  const auto high = static_cast<double>(estimate);
  return {high, std::isfinite(high) ? static_cast<double>(estimate - high) : 0.0, from, to};
}

// Limits of the exact slope given its estimate, 2^-60 relative: more than
// the estimate's error and the limit's own rounding; monotone in the
// estimate.  An estimate beyond double's range (held as ±∞) puts the slope
// beyond the largest double.
Ext UpperLimit(const Candidate& c) {
  if (std::isinf(c.high)) return c.high > 0 ? std::numeric_limits<Ext>::infinity() : -Ext{DBL_MAX};
  const Ext e = c.estimate();
  return e >= 0 ? e * (1 + 0x1p-60L) : e * (1 - 0x1p-60L);
}
Ext LowerLimit(const Candidate& c) {
  if (std::isinf(c.high)) return c.high > 0 ? Ext{DBL_MAX} : -std::numeric_limits<Ext>::infinity();
  const Ext e = c.estimate();
  return e >= 0 ? e * (1 - 0x1p-60L) : e * (1 + 0x1p-60L);
}

// Σ t(t − 1)/2 over the runs of a sorted range that `same` joins.
template <typename Range, typename Same>
std::int64_t TiedPairs(const Range& sorted, Same same) {
  std::int64_t pairs = 0;
  for (std::size_t start = 0, i = 1; i <= sorted.size(); ++i) {
    if (i == sorted.size() || !same(sorted[i], sorted[start])) {
      const auto t = static_cast<std::int64_t>(i - start);
      pairs += t * (t - 1) / 2;
      start = i;
    }
  }
  return pairs;
}

// A visitor for each part of a sort that sees nothing.
struct NoVisitors {
  NoVisit none;
  NoVisit& operator()(std::size_t) { return none; }
};

// A bound: −∞, +∞, or a slope value approached from below or above.  The
// value is the slope of a pair of the data, or an extended value v = h + l
// (h, l doubles) as the slope from (0, −l) to (1, h).  Narrowing uses the
// extended estimates of sampled slopes: hardly any pair has a slope of
// exactly such a value, so exact ties of intercepts, costly to order,
// hardly occur.  Splitting at a value shared by many pairs uses the pair.
struct Bound {
  enum class Kind : std::uint8_t { MinusInfinity, Value, PlusInfinity };
  Kind kind = Kind::MinusInfinity;
  bool fromAbove = false;
  Slope value{};
};

bool SamePoint(const SlopePoint& a, const SlopePoint& b) { return a.x == b.x && a.y == b.y; }

// The order of bounds: by value, then from below before from above.
int CompareBounds(const Bound& a, const Bound& b) {
  if (a.kind != b.kind) return a.kind < b.kind ? -1 : 1;
  if (a.kind != Bound::Kind::Value) return 0;
  const int c = CompareSlopes(a.value, b.value);
  if (c != 0) return c;
  return a.fromAbove == b.fromAbove ? 0 : (a.fromAbove ? 1 : -1);
}

bool SameBound(const Bound& a, const Bound& b) {
  return a.kind == b.kind && (a.kind != Bound::Kind::Value || (a.fromAbove == b.fromAbove &&
                                                               SamePoint(a.value.from, b.value.from) &&
                                                               SamePoint(a.value.to, b.value.to)));
}

// The keys at a bound: the intercepts y − s·x about the centre in
// extended precision (s the bound's value rounded), or ±x at ±∞, scaled to
// fixed point; keys further apart than the tolerance are ordered as their
// exact values.
struct Keying {
  Bound bound;
  Ext slope = 0;
  Ext scale = 0;
  std::int64_t tolerance = 0;
};

struct Rank {
  std::int64_t rank;
  std::size_t index;
};

// The pairs between two bounds: `below` below lo, `between` from lo to hi.
struct Bracket {
  Bound lo, hi;
  std::int64_t below = 0, between = 0;
  OrderPtr loOrder;      // the order at lo, when kept
  Candidates sample;     // pairs drawn between lo and hi
  bool complete = false;  // the sample holds every pair between
  bool stalled = false;   // the last round did not narrow the bounds
};

// What is known beforehand of the pairs a pass will find between its two
// bounds: at most `atMost` (those of a bracket holding both), and about
// `expected` (from a sample).
struct PairsBetween {
  std::int64_t atMost;
  double expected;
};

// Each pair passed during a sort joins the sample with the given
// probability, by geometric skips over the pairs; the pairs' places only,
// their slopes are estimated afterwards.  The draws of all parts share a
// room: past it (an estimate of the pairs far too low) the parts stop
// drawing and the sample is given up.
class Sampler {
 public:
  static constexpr bool Active = true;
  Sampler(Random& random, double probability, std::vector<DrawnPair>& drawn, std::atomic<std::int64_t>& room)
      : random_(random), drawn_(drawn), room_(room) {
    inverseLog_ = probability >= 1 ? 0 : 1 / std::log1p(-probability);
    skip_ = nextSkip();
  }
  void operator()(const Item* run, std::ptrdiff_t length, const Item& right) {
    skip_ -= length;
    if (skip_ < 0) [[unlikely]]
      draw(run, length, right);
  }

 private:
  static constexpr std::int64_t Report = 4096;  // draws made before the room is told
  std::int64_t nextSkip() {
    if (inverseLog_ == 0) return 0;
    const double skip = std::floor(std::log(random_.unit()) * inverseLog_);
    return skip < 0x1p62 ? static_cast<std::int64_t>(skip) : std::int64_t{1} << 62;
  }
  void draw(const Item* run, std::ptrdiff_t length, const Item& right) {
    do {
      if (full_) {
        skip_ = std::int64_t{1} << 62;
        return;
      }
      drawn_.push_back({run[length + skip_].pos, right.pos});
      if (++unreported_ == Report) {
        full_ = room_.fetch_sub(Report, std::memory_order_relaxed) < Report;
        unreported_ = 0;
      }
      skip_ += 1 + nextSkip();
    } while (skip_ < 0);
  }

  Random& random_;
  std::vector<DrawnPair>& drawn_;
  std::atomic<std::int64_t>& room_;
  double inverseLog_;
  std::int64_t skip_;
  std::int64_t unreported_ = 0;
  bool full_ = false;
};

// A sampler for each part of a sort, made when the part starts; the pairs
// each drew, in the parts' order.
class PartSamplers {
 public:
  PartSamplers(std::uint64_t seed, double probability, std::size_t parts, std::int64_t room)
      : seed_(seed), probability_(probability), room_(std::make_unique<std::atomic<std::int64_t>>(room)),
        parts_(parts) {}
  Sampler& operator()(std::size_t part) {
    ERRSCOPE_EXPECTS(part < parts_.size());
    Part& p = parts_[part];
    p.random = std::make_unique<Random>(seed_ ^ (0x9E3779B97F4A7C15ULL * (part + 1)));
    p.sampler = std::make_unique<Sampler>(*p.random, probability_, p.drawn, *room_);
    return *p.sampler;
  }
  // Whether the room lasted (the sample is whole).
  bool whole() const { return room_->load() >= 0; }
  std::vector<std::vector<DrawnPair>> drawn() {
    std::vector<std::vector<DrawnPair>> all;
    for (Part& p : parts_) all.push_back(std::move(p.drawn));
    return all;
  }

 private:
  struct Part {
    std::unique_ptr<Random> random;
    std::unique_ptr<Sampler> sampler;
    std::vector<DrawnPair> drawn;
  };
  std::uint64_t seed_;
  double probability_;
  std::unique_ptr<std::atomic<std::int64_t>> room_;
  std::vector<Part> parts_;
};

// Every pair passed during a sort, while the shared room for them lasts:
// taken from it a share at a time, so that the threads seldom meet there.
class Collector {
 public:
  static constexpr bool Active = true;
  static constexpr std::int64_t Share = 4096;
  Collector(std::atomic<std::int64_t>& room, std::vector<DrawnPair>& drawn) : room_(room), drawn_(drawn) {}
  void operator()(const Item* run, std::ptrdiff_t length, const Item& right) {
    if (length == 0 || full_) return;
    while (held_ < length) {
      const std::int64_t share = std::max<std::int64_t>(Share, length);
      if (room_.fetch_sub(share, std::memory_order_relaxed) < share) {
        full_ = true;
        return;
      }
      held_ += share;
    }
    held_ -= length;
    for (std::ptrdiff_t i = 0; i < length; ++i) drawn_.push_back({run[i].pos, right.pos});
  }

 private:
  std::atomic<std::int64_t>& room_;
  std::vector<DrawnPair>& drawn_;
  std::int64_t held_ = 0;  // room taken and not yet used
  bool full_ = false;
};

class PartCollectors {
 public:
  // Room for `budget` pairs, and for the shares the parts may take
  // beyond what they use.
  PartCollectors(std::size_t parts, std::int64_t budget)
      : room_(std::make_unique<std::atomic<std::int64_t>>(
            budget + 2 * Collector::Share * static_cast<std::int64_t>(parts))),
        parts_(parts) {}
  Collector& operator()(std::size_t part) {
    ERRSCOPE_EXPECTS(part < parts_.size());
    parts_[part].collector = std::make_unique<Collector>(*room_, parts_[part].drawn);
    return *parts_[part].collector;
  }
  std::vector<std::vector<DrawnPair>> drawn() {
    std::vector<std::vector<DrawnPair>> all;
    for (Part& p : parts_) all.push_back(std::move(p.drawn));
    return all;
  }

 private:
  struct Part {
    std::unique_ptr<Collector> collector;
    std::vector<DrawnPair> drawn;
  };
  std::unique_ptr<std::atomic<std::int64_t>> room_;
  std::vector<Part> parts_;
};

// Some of a sample's order statistics by estimate, by their places.
class SamplePlaces {
 public:
  void add(std::ptrdiff_t place, const Candidate& c) { found_.emplace_back(place, c); }
  const Candidate& at(std::ptrdiff_t place) const {
    for (const auto& [p, c] : found_)
      if (p == place) return c;
    ERRSCOPE_EXPECTS(false);
    return found_.front().second;
  }

 private:
  std::vector<std::pair<std::ptrdiff_t, Candidate>> found_;
};

class Selector {
 public:
  Selector(std::span<const SlopePoint> points, std::int64_t finiteCount, const SlopeSelectionTuning& tuning,
           SlopeSelectionWork& work, const ParallelFor& parallel);
  std::vector<Slope> run(std::span<const std::int64_t> ranks);

 private:
  struct Task {
    std::vector<Rank> ranks;
    Bracket bracket;
  };

  Keying keying(const Bound& bound) const;
  Ext key(const Keying& k, std::uint32_t pos) const;
  // The order at a bound: the estimates where they tell, else exactly.
  bool less(const Keying& k, const Item& a, const Item& b) {
    const std::int64_t d = a.key - b.key;
    if (static_cast<std::uint64_t>(d + k.tolerance) <= 2 * static_cast<std::uint64_t>(k.tolerance)) [[unlikely]] {
      if (a.pos == b.pos) return false;  // identical points
      return exactLess(k.bound, points_[a.pos], a.pos, points_[b.pos], b.pos);
    }
    return d < 0;
  }
  bool exactLess(const Bound& bound, const SlopePoint& pa, std::uint32_t a, const SlopePoint& pb, std::uint32_t b);

  void load(const Order& from, const Keying& k);
  template <typename Make, typename Finish>
  std::int64_t pass(const Order& from, const Bound& to, PairsBetween pairs, Make make, Finish finish, Order* out);
  std::int64_t countTo(const Order& from, const Bound& to, PairsBetween pairs, Order& out);
  std::int64_t sampleTo(const Order& from, const Bound& to, PairsBetween pairs, double probability,
                        Candidates& sample, bool& whole, Order* out);
  bool listTo(const Order& from, const Bound& to, PairsBetween pairs, std::int64_t budget, Candidates& listed,
              Order* out);
  void estimateAll(const std::vector<std::vector<DrawnPair>>& drawn, Candidates& out) const;

  std::shared_ptr<Order> newOrder();
  OrderPtr orderAt(Bracket& b);
  std::size_t sampleSizeFor(double pairs) const;
  void drawDirectly(Bracket& b);
  void draw(Bracket& b);
  void list(Bracket& b);

  void solve(const std::vector<Rank>& ranks, Bracket& b);
  void narrow(std::vector<Rank> ranks, Bracket& b, std::ptrdiff_t m, std::ptrdiff_t first, std::ptrdiff_t last,
              const SamplePlaces& at);
  void split(std::vector<Rank> ranks, Bracket& b, const Candidate& u);
  void dispatch(std::vector<Rank> ranks, Bracket& parent, Bracket child, OrderPtr hiOrder);
  SamplePlaces estimatesAt(Candidates& sample, std::span<const std::ptrdiff_t> places);
  Slope selectExactly(Candidates& candidates, std::int64_t k);
  std::optional<Slope> selectAboutSample(const Candidates& candidates, std::int64_t k);
  Candidate selectAmong(Candidates& candidates, std::int64_t k) const;

  Candidate candidate(std::uint32_t a, std::uint32_t b) const {
    if (a > b) std::swap(a, b);
    return MakeCandidate(points_[a], points_[b], a, b);
  }
  Slope slopeOf(std::uint32_t from, std::uint32_t to) const { return {points_[from], points_[to]}; }
  Bound pairBound(const Candidate& c, bool fromAbove) const {
    return {Bound::Kind::Value, fromAbove, slopeOf(c.from, c.to)};
  }
  // Midway between the estimates of two neighbours in the sample, away
  // from the exact ties of either (the pair b itself beyond double's
  // range), approached from below.
  Bound boundBetween(const Candidate& a, const Candidate& b) const {
    const Ext middle = a.estimate() / 2 + b.estimate() / 2;
    const auto high = static_cast<double>(middle);
    if (!std::isfinite(a.high) || !std::isfinite(b.high) || !std::isfinite(high)) return pairBound(b, false);
    return {Bound::Kind::Value, false, Slope{{0, -static_cast<double>(middle - high)}, {1, high}}};
  }

  std::span<const SlopePoint> points_;
  const std::int64_t finiteCount_;
  std::size_t listLimit_, sampleSize_;
  std::int64_t nearlySortedLimit_;
  SlopeSelectionWork& work_;
  const ParallelFor& parallel_;
  std::atomic<std::int64_t> exactComparisons_{0};  // from every thread
  Random random_;
  double centreX_ = 0, centreY_ = 0;  // the keys' origin
  double spanX_ = 0, spanY_ = 0;      // the largest |x − centreX|, |y − centreY| in double
  double spanAbsX_ = 0;               // the largest |x|
  std::vector<Order> spare_;          // the arrays of orders no longer held, for the next (declared before any order)
  OrderPtr places_;                   // the order of (x, y): each point's place, the first of those identical to it
  Items items_, buffer_;              // a pass's points and its merge sort's buffer
  Candidates listing_;                // the pairs listed
  std::vector<Slope> answers_;
  std::vector<Task> pending_;
};

// The parts of the O(n) passes over the points on the threads.
constexpr std::size_t PartSize = std::size_t{1} << 16;

Selector::Selector(std::span<const SlopePoint> points, std::int64_t finiteCount,
                   const SlopeSelectionTuning& tuning, SlopeSelectionWork& work, const ParallelFor& parallel)
    : points_(points), finiteCount_(finiteCount), work_(work), parallel_(parallel), random_(tuning.seed) {
  const std::size_t n = points.size();
  listLimit_ = tuning.listLimit ? tuning.listLimit : std::max<std::size_t>(n, 65536);
  sampleSize_ = tuning.sampleSize ? tuning.sampleSize : std::max<std::size_t>(n / 2, 4096);
  nearlySortedLimit_ = static_cast<std::int64_t>(tuning.nearlySortedLimit ? tuning.nearlySortedLimit
                                                                            : 16 * std::max<std::size_t>(n, 4096));
  auto places = std::make_shared<Order>(n);
  for (std::uint32_t i = 0; i < n; ++i)
    (*places)[i] = i > 0 && SamePoint(points[i], points[i - 1]) ? (*places)[i - 1] : i;
  places_ = std::move(places);
  if (n == 0) return;
  // The keys are taken about a point of the data, so that an offset common
  // to all values does not widen their error bound: the middle x and the
  // median y of at most 4,097 points spread over the data.
  const std::size_t step = std::max<std::size_t>(n / 4096, 1);
  std::vector<double> ys;
  for (std::size_t i = 0; i < n; i += step) ys.push_back(points[i].y);
  std::nth_element(ys.begin(), ys.begin() + static_cast<std::ptrdiff_t>(ys.size() / 2), ys.end());
  centreX_ = points[n / 2].x;
  centreY_ = ys[ys.size() / 2];
  struct Spans {
    double x = 0, y = 0, absX = 0;
  };
  std::vector<Spans> spans((n + PartSize - 1) / PartSize);
  ForEachPart(parallel_, n, PartSize, [&](std::size_t begin, std::size_t end) {
    Spans s;  // written once: the parts' spans share cache lines
    for (std::size_t i = begin; i < end; ++i) {
      s.x = std::max(s.x, std::fabs(points[i].x - centreX_));
      s.y = std::max(s.y, std::fabs(points[i].y - centreY_));
      s.absX = std::max(s.absX, std::fabs(points[i].x));
    }
    spans[begin / PartSize] = s;
  });
  for (const Spans& s : spans) {
    spanX_ = std::max(spanX_, s.x);
    spanY_ = std::max(spanY_, s.y);
    spanAbsX_ = std::max(spanAbsX_, s.absX);
  }
}

// With ε = 2^-64 and s the slope estimated in extended precision (within
// 3.01ε of the exact one), each key (y − cy) − s·(x − cx) rounds four times
// and inherits the slope's error: it lies within 2ε·|y − cy| +
// 6.02ε·|s|·|x − cx| of its exact value, less than 2^-62·size with size =
// max|y − cy| + 2|s|·max|x − cx| (the extended range holds all of it).
// Scaled by 2^60/size, a key is within 1/4 of its exact value so scaled,
// the scaling rounds by 1/16 more and the rounding to a whole number by
// 1/2: two fixed-point keys that differ by 2 or more are in the order of
// their exact values.  At ±∞ only the scaling rounds.
Keying Selector::keying(const Bound& bound) const {
  Keying k{bound};
  k.tolerance = 1;
  Ext size = spanAbsX_;
  if (bound.kind == Bound::Kind::Value) {
    k.slope = EstimateSlope(bound.value.from, bound.value.to);
    size = Ext{spanY_} + 2 * std::fabs(k.slope) * spanX_;
  }
  if (size > 0)
    k.scale = 0x1p60L / size;
  else
    k.tolerance = std::int64_t{1} << 62;  // every key 0: all left to exact arithmetic
  return k;
}

Ext Selector::key(const Keying& k, std::uint32_t pos) const {
  const SlopePoint& p = points_[pos];
  switch (k.bound.kind) {
    case Bound::Kind::MinusInfinity:
      return p.x;
    case Bound::Kind::PlusInfinity:
      return -p.x;
    case Bound::Kind::Value:
      break;
  }
  return (Ext{p.y} - centreY_) - k.slope * (Ext{p.x} - centreX_);
}

// The nearest whole number to key·scale (|key·scale| < 2^60 + 1): adding
// 3·2^62 puts it in [2^63, 2^64), where the extended significand holds
// whole numbers only, so the addition rounds it and the significand is the
// sum.
void SetKey(Item& item, Ext key, const Keying& k) {
  constexpr Ext Shift = 0x3p62L;
  const Ext shifted = key * k.scale + Shift;
  std::uint64_t significand;
  std::memcpy(&significand, &shifted, sizeof significand);  // x86: the significand's 64 bits come first
  item.key = static_cast<std::int64_t>(significand - (std::uint64_t{3} << 62));
}

// The order at a bound when the estimates cannot tell: the exact
// intercepts, then x (with the bound approached from below, a smaller x
// first: a pair of slope exactly v is not yet inverted; from above,
// inverted), then the order of (x, y).  Identical points share their
// place and are equal in every order: never inverted, never listed.
__attribute__((noinline)) bool Selector::exactLess(const Bound& bound, const SlopePoint& pa, std::uint32_t a,
                                                   const SlopePoint& pb, std::uint32_t b) {
  exactComparisons_.fetch_add(1, std::memory_order_relaxed);
  switch (bound.kind) {
    case Bound::Kind::Value: {
      const int sign = CrossSign(pb, pa, bound.value.from, bound.value.to);
      if (sign != 0) return sign < 0;
      if (bound.fromAbove && pa.x != pb.x) return a > b;
      break;
    }
    case Bound::Kind::MinusInfinity:
      if (pa.x != pb.x) return pa.x < pb.x;
      break;
    case Bound::Kind::PlusInfinity:
      if (pa.x != pb.x) return pa.x > pb.x;
      break;
  }
  return a < b;
}

// The points of an order, keyed at k's bound.
void Selector::load(const Order& from, const Keying& k) {
  items_.resize(from.size());
  ForEachPart(parallel_, from.size(), PartSize, [&](std::size_t begin, std::size_t end) {
    // The points lie anywhere in memory in any order but that of (x, y):
    // fetched ahead.
    constexpr std::size_t Ahead = 32;
    for (std::size_t i = begin; i < end; ++i) {
      if (i + Ahead < end) __builtin_prefetch(&points_[from[i + Ahead]]);
      items_[i].pos = from[i];
      SetKey(items_[i], key(k, from[i]), k);
    }
  });
}

// Sorts the points from the order at one bound, `from`, into the order at
// `to`; returns the pairs between the two bounds (those the sort finds out
// of order), each shown to the visitors make(parts) makes, which
// finish(visitors) then takes.  A pass that expects few pairs sorts by
// insertion (stats/nearly_sorted_count.h), in time linear in the points
// and the pairs; when the pairs prove too many for it, it starts again by
// the merge sort (stats/counting_merge_sort.h), O(n log n) whatever the
// pairs.  `out`, when given, receives the order at `to`.
template <typename Make, typename Finish>
std::int64_t Selector::pass(const Order& from, const Bound& to, PairsBetween pairs, Make make, Finish finish,
                            Order* out) {
  const Keying k = keying(to);
  load(from, k);
  const auto order = [&](const Item& a, const Item& b) { return less(k, a, b); };
  std::optional<std::int64_t> between;
  if (pairs.atMost <= nearlySortedLimit_ || pairs.expected <= 0.75 * static_cast<double>(nearlySortedLimit_)) {
    auto visitors = make(NearlySortedParts(items_.size()));
    between = ParallelCountingNearlySortedSort(items_, order, visitors, nearlySortedLimit_, parallel_);
    if (between) {
      ++work_.nearlySortedPasses;
      finish(visitors);
    } else {
      ++work_.abandonedPasses;
      load(from, k);
    }
  }
  if (!between && &from == places_.get()) {
    auto visitors = make(CountingMergeSortParts(items_.size()));
    between = ParallelCountingMergeSort(items_, buffer_, order, visitors, parallel_);
    ++work_.sorts;
    finish(visitors);
  } else if (!between) {
    // From an order at another bound: most points are near their places.
    auto visitors = make(AdaptiveMergeSortParts(items_.size()));
    between = ParallelCountingAdaptiveMergeSort(items_, buffer_, order, visitors, parallel_);
    ++work_.adaptiveSorts;
    finish(visitors);
  }
  if (out) {
    out->resize(items_.size());
    ForEachPart(parallel_, items_.size(), PartSize, [&](std::size_t begin, std::size_t end) {
      for (std::size_t i = begin; i < end; ++i) (*out)[i] = items_[i].pos;
    });
  }
  return *between;
}

std::int64_t Selector::countTo(const Order& from, const Bound& to, PairsBetween pairs, Order& out) {
  return pass(
      from, to, pairs, [](std::size_t) { return NoVisitors{}; }, [](NoVisitors&) {}, &out);
}

// The pairs between drawn into `sample` with the given probability; `whole`
// tells whether the sample stayed within a few times the pairs expected
// (else it is left empty).
std::int64_t Selector::sampleTo(const Order& from, const Bound& to, PairsBetween pairs, double probability,
                                Candidates& sample, bool& whole, Order* out) {
  ++work_.samplingPasses;
  // Each part of the sort draws with its own generator, seeded from this
  // pass's draw and the part's number: the same pairs on any number of
  // threads.
  const std::uint64_t seed = random_.next();
  const double expectedDraws = probability * std::min(pairs.expected, static_cast<double>(pairs.atMost));
  const auto room = static_cast<std::int64_t>(std::min(4 * expectedDraws + 65536, 0x1p62));
  return pass(
      from, to, pairs, [&](std::size_t parts) { return PartSamplers(seed, probability, parts, room); },
      [&](PartSamplers& samplers) {
        whole = samplers.whole();
        sample.clear();
        if (whole) estimateAll(samplers.drawn(), sample);
      },
      out);
}

// Every pair between listed, unless there are more than `budget` (each
// part stops listing once the budget is spent, and a listing over budget
// is thrown away whole, so what was kept never matters).
bool Selector::listTo(const Order& from, const Bound& to, PairsBetween pairs, std::int64_t budget,
                      Candidates& listed, Order* out) {
  ++work_.listings;
  const std::int64_t between = pass(
      from, to, pairs, [&](std::size_t parts) { return PartCollectors(parts, budget); },
      [&](PartCollectors& collectors) {
        listed.clear();
        estimateAll(collectors.drawn(), listed);
      },
      out);
  if (between > budget) {
    listed.clear();
    return false;
  }
  ERRSCOPE_EXPECTS(static_cast<std::int64_t>(listed.size()) == between);
  work_.listed += between;
  return true;
}

// The candidates of every part's drawn pairs, each part on its own thread
// writing into its own place of `out` (in part order), those of equal x
// (which only a direct draw gives) then taken out.
void Selector::estimateAll(const std::vector<std::vector<DrawnPair>>& drawn, Candidates& out) const {
  std::vector<std::size_t> offset(drawn.size() + 1, out.size());
  for (std::size_t k = 0; k < drawn.size(); ++k) offset[k + 1] = offset[k] + drawn[k].size();
  out.resize(offset.back());
  parallel_.run(drawn.size(), [&](std::size_t k) {
    // The points of drawn pairs lie anywhere in memory: fetched ahead.
    constexpr std::size_t Ahead = 16;
    const std::vector<DrawnPair>& d = drawn[k];
    for (std::size_t i = 0; i < d.size(); ++i) {
      if (i + Ahead < d.size()) {
        __builtin_prefetch(&points_[d[i + Ahead].a]);
        __builtin_prefetch(&points_[d[i + Ahead].b]);
      }
      out[offset[k] + i] = points_[d[i].a].x != points_[d[i].b].x ? candidate(d[i].a, d[i].b) : Candidate{0, 0, 0, 0};
    }
  });
  // No candidate joins a point to itself but those of equal x.
  out.erase(std::remove_if(out.begin() + static_cast<std::ptrdiff_t>(offset.front()), out.end(),
                           [](const Candidate& c) { return c.from == c.to; }),
            out.end());
}

// An order's array, from one no longer held where there is one: fresh
// memory costs the kernel a page's zeroing at first touch, a tenth of a
// pass.  The array goes back to the spares when the last holder lets go.
std::shared_ptr<Order> Selector::newOrder() {
  Order array;
  if (!spare_.empty()) {
    array = std::move(spare_.back());
    spare_.pop_back();
  }
  return {new Order(std::move(array)), [this](Order* order) {
            constexpr std::size_t Kept = 4;
            if (spare_.size() < Kept) spare_.push_back(std::move(*order));
            delete order;
          }};
}

// The order at a bracket's lo: kept, the order of (x, y) at −∞, or sorted
// afresh from the order of (x, y).
OrderPtr Selector::orderAt(Bracket& b) {
  if (b.loOrder) return b.loOrder;
  if (b.lo.kind == Bound::Kind::MinusInfinity) return places_;
  auto order = newOrder();
  const std::int64_t below = countTo(*places_, b.lo, {finiteCount_, static_cast<double>(finiteCount_)}, *order);
  ERRSCOPE_EXPECTS(below == b.below);
  b.loOrder = std::move(order);
  return b.loOrder;
}

// The pairs to draw from a bracket of `pairs` pairs: enough that the
// bracket about a rank after this round can be listed (three standard
// deviations either side of its place in a sample of m hold about 3/√m
// of the pairs), at most the tuning's.
std::size_t Selector::sampleSizeFor(double pairs) const {
  const double wanted = 12 * pairs / static_cast<double>(listLimit_);
  return std::min(sampleSize_, static_cast<std::size_t>(std::clamp(wanted * wanted, 1024.0, 0x1p40)));
}

// Pairs of two points drawn at random, those of equal x drawn again.
void Selector::drawDirectly(Bracket& b) {
  const auto n = static_cast<std::uint32_t>(points_.size());
  b.sample.clear();
  // In parts of a fixed size, each with a generator of its own.
  constexpr std::size_t Part = std::size_t{1} << 16;
  while (b.sample.size() < sampleSize_) {
    const std::size_t wanted = sampleSize_ - b.sample.size(), seed = random_.next();
    std::vector<std::vector<DrawnPair>> drawn((wanted + Part - 1) / Part);
    ForEachPart(parallel_, wanted, Part, [&](std::size_t begin, std::size_t end) {
      Random random(seed ^ (0x9E3779B97F4A7C15ULL * (begin / Part + 1)));
      std::vector<DrawnPair>& d = drawn[begin / Part];
      d.resize(end - begin);
      for (DrawnPair& pair : d) pair = {random.below(n), random.below(n)};
    });
    estimateAll(drawn, b.sample);
  }
}

void Selector::draw(Bracket& b) {
  const auto n = static_cast<double>(points_.size());
  const bool root = b.lo.kind == Bound::Kind::MinusInfinity && b.hi.kind == Bound::Kind::PlusInfinity;
  if (root && static_cast<double>(finiteCount_) >= n * (n - 1) / 4) return drawDirectly(b);
  const OrderPtr order = orderAt(b);
  const auto pairs = static_cast<double>(b.between);
  const double probability = static_cast<double>(sampleSizeFor(pairs)) / pairs;
  bool whole = false;
  const std::int64_t between = sampleTo(*order, b.hi, {b.between, pairs}, probability, b.sample, whole, nullptr);
  ERRSCOPE_EXPECTS(between == b.between && whole);
  b.complete = probability >= 1;
}

void Selector::list(Bracket& b) {
  const OrderPtr order = orderAt(b);
  const bool done = listTo(*order, b.hi, {b.between, static_cast<double>(b.between)}, b.between, listing_, nullptr);
  ERRSCOPE_EXPECTS(done && static_cast<std::int64_t>(listing_.size()) == b.between);
}

std::vector<Slope> Selector::run(std::span<const std::int64_t> ranks) {
  struct Tally {
    Selector& s;
    ~Tally() { s.work_.exactComparisons += s.exactComparisons_.load(); }
  } tally{*this};
  answers_.assign(ranks.size(), Slope{});
  std::vector<Rank> wanted;
  for (std::size_t i = 0; i < ranks.size(); ++i) {
    ERRSCOPE_EXPECTS(ranks[i] >= 1 && ranks[i] <= finiteCount_);
    wanted.push_back({ranks[i], i});
  }
  if (wanted.empty()) return answers_;
  std::sort(wanted.begin(), wanted.end(), [](const Rank& a, const Rank& b) { return a.rank < b.rank; });
  Bracket root;
  root.hi.kind = Bound::Kind::PlusInfinity;
  root.between = finiteCount_;
  pending_.push_back({std::move(wanted), std::move(root)});
  while (!pending_.empty()) {
    Task task = std::move(pending_.back());
    pending_.pop_back();
    solve(task.ranks, task.bracket);
  }
  return answers_;
}

void Selector::solve(const std::vector<Rank>& ranks, Bracket& b) {
  for (const Rank& r : ranks) ERRSCOPE_EXPECTS(r.rank > b.below && r.rank <= b.below + b.between);
  // Bounds of one value: every pair between has it.
  if (b.lo.kind == Bound::Kind::Value && b.hi.kind == Bound::Kind::Value &&
      CompareSlopes(b.lo.value, b.hi.value) == 0) {
    for (const Rank& r : ranks) answers_[r.index] = b.lo.value;
    return;
  }
  if (!b.complete && b.between <= static_cast<std::int64_t>(listLimit_)) {
    list(b);
    for (const Rank& r : ranks) answers_[r.index] = selectExactly(listing_, r.rank - b.below - 1);
    return;
  }
  while (!b.complete && b.sample.empty()) draw(b);
  if (b.complete) {
    for (const Rank& r : ranks) answers_[r.index] = selectExactly(b.sample, r.rank - b.below - 1);
    return;
  }
  // A window of the sample about each rank; overlapping windows go on
  // together while the joined one spans at most half the sample.
  const auto m = static_cast<std::ptrdiff_t>(b.sample.size());
  const auto size = static_cast<double>(m);
  struct Window {
    std::ptrdiff_t first, last, centre;
    std::vector<Rank> ranks;
  };
  std::vector<Window> windows;
  for (const Rank& r : ranks) {
    const double f = (static_cast<double>(r.rank - b.below) - 0.5) / static_cast<double>(b.between);
    const double centre = f * size, spread = WindowDeviations * std::sqrt(size * f * (1 - f)) + 1;
    const auto first = static_cast<std::ptrdiff_t>(std::floor(centre - spread));
    const auto last = static_cast<std::ptrdiff_t>(std::ceil(centre + spread));
    if (!windows.empty() && first <= windows.back().last &&
        2 * (std::max(last, windows.back().last) - windows.back().first) <= m) {
      windows.back().last = std::max(last, windows.back().last);
      windows.back().ranks.push_back(r);
    } else {
      windows.push_back({first, last, static_cast<std::ptrdiff_t>(centre), {r}});
    }
  }
  // The sample's order statistics that the windows need, all at once.
  std::vector<std::ptrdiff_t> positions;
  for (Window& w : windows) {
    w.centre = std::clamp<std::ptrdiff_t>(w.centre, 0, m - 1);
    if (b.stalled || (w.first <= 0 && w.last >= m - 1)) {
      w.first = w.last = -1;  // split at the centre
      positions.push_back(w.centre);
      continue;
    }
    if (w.first > 0) positions.insert(positions.end(), {w.first - 1, w.first});
    if (w.last < m - 1) positions.insert(positions.end(), {w.last, w.last + 1});
  }
  std::sort(positions.begin(), positions.end());
  positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
  const SamplePlaces at = estimatesAt(b.sample, positions);
  b.sample = {};
  // Each window's brackets are solved before the next window is narrowed,
  // so that few orders are held at once.
  for (Window& w : windows) {
    const std::size_t mark = pending_.size();
    if (w.first == -1 && w.last == -1)
      split(std::move(w.ranks), b, at.at(w.centre));
    else
      narrow(std::move(w.ranks), b, m, w.first, w.last, at);
    while (pending_.size() > mark) {
      Task task = std::move(pending_.back());
      pending_.pop_back();
      solve(task.ranks, task.bracket);
    }
  }
}

// The candidates a sort of the sample by estimate would put at the given
// sorted places.  A large sample is not sorted, nor all of it selected on
// one thread: a subsample of 16,384 gives for each place two estimates
// four standard deviations either side of it, the sample is counted below
// and gathered between them in parts (in part order), and the place is
// selected among those gathered, when it falls among them (else the whole
// sample is selected, on one thread).
SamplePlaces Selector::estimatesAt(Candidates& sample, std::span<const std::ptrdiff_t> places) {
  SamplePlaces found;
  const auto m = static_cast<std::ptrdiff_t>(sample.size());
  constexpr std::ptrdiff_t Subsample = 16384;
  const auto whole = [&](std::span<const std::ptrdiff_t> some) {
    SelectPositions(sample, 0, m, some);
    for (const std::ptrdiff_t p : some) found.add(p, sample[static_cast<std::size_t>(p)]);
  };
  if (m <= 4 * Subsample) {
    whole(places);
    return found;
  }
  std::vector<Candidate> sub(Subsample);
  for (Candidate& c : sub) c = sample[random_.below(static_cast<std::uint32_t>(m))];
  std::sort(sub.begin(), sub.end(), ByEstimate);
  // Ranges of the subsample about the places, joined where they overlap;
  // an end beyond the subsample is open.
  struct Range {
    std::ptrdiff_t first, last;                    // in the subsample
    std::vector<std::ptrdiff_t> places;            // of the sample
    std::int64_t below = 0;                        // sample candidates below sub[first]
    std::vector<Candidate> between;                // those from sub[first] to sub[last]
  };
  std::vector<Range> ranges;
  for (const std::ptrdiff_t p : places) {
    const double f = (static_cast<double>(p) + 0.5) / static_cast<double>(m);
    const double centre = f * Subsample, spread = 4 * std::sqrt(Subsample * f * (1 - f)) + 2;
    const auto first = std::max<std::ptrdiff_t>(static_cast<std::ptrdiff_t>(std::floor(centre - spread)), -1);
    const auto last = std::min<std::ptrdiff_t>(static_cast<std::ptrdiff_t>(std::ceil(centre + spread)), Subsample);
    if (!ranges.empty() && first <= ranges.back().last) {
      ranges.back().last = std::max(ranges.back().last, last);
      ranges.back().places.push_back(p);
    } else {
      ranges.push_back({first, last, {p}, 0, {}});
    }
  }
  const auto parts = static_cast<std::size_t>((m + PartSize - 1) / PartSize);
  struct PartRange {
    std::int64_t below = 0;
    std::vector<Candidate> between;
  };
  std::vector<std::vector<PartRange>> gathered(parts, std::vector<PartRange>(ranges.size()));
  ForEachPart(parallel_, sample.size(), PartSize, [&](std::size_t begin, std::size_t end) {
    std::vector<PartRange>& mine = gathered[begin / PartSize];
    for (std::size_t r = 0; r < ranges.size(); ++r) {
      const Range& range = ranges[r];
      const Candidate* low = range.first >= 0 ? &sub[static_cast<std::size_t>(range.first)] : nullptr;
      const Candidate* high = range.last < Subsample ? &sub[static_cast<std::size_t>(range.last)] : nullptr;
      std::int64_t below = 0;  // written once: the parts' counts may share cache lines
      for (std::size_t i = begin; i < end; ++i) {
        const Candidate& c = sample[i];
        if (low && ByEstimate(c, *low))
          ++below;
        else if (!high || !ByEstimate(*high, c))
          mine[r].between.push_back(c);
      }
      mine[r].below = below;
    }
  });
  for (std::size_t r = 0; r < ranges.size(); ++r) {
    Range& range = ranges[r];
    for (std::vector<PartRange>& part : gathered) {
      range.below += part[r].below;
      range.between.insert(range.between.end(), part[r].between.begin(), part[r].between.end());
      part[r].between = {};
    }
    std::vector<std::ptrdiff_t> within;
    bool missed = false;
    for (const std::ptrdiff_t p : range.places) {
      within.push_back(p - range.below);
      missed = missed || within.back() < 0 || within.back() >= static_cast<std::ptrdiff_t>(range.between.size());
    }
    if (missed) {
      whole(range.places);
      continue;
    }
    SelectPositions(range.between, 0, static_cast<std::ptrdiff_t>(range.between.size()), within);
    for (std::size_t i = 0; i < within.size(); ++i)
      found.add(range.places[i], range.between[static_cast<std::size_t>(within[i])]);
  }
  return found;
}

// New bounds at the sampled pairs `first` and `last` of the sample's
// estimated order, of m (the old ones where a window reaches past the
// sample).
// The order at the new lo comes from the bracket's, at the new hi from the
// new lo's: each pass finds only the pairs between its two bounds, few
// once the bracket is narrow.
void Selector::narrow(std::vector<Rank> ranks, Bracket& b, std::ptrdiff_t m, std::ptrdiff_t first,
                      std::ptrdiff_t last, const SamplePlaces& at) {
  Bracket child;
  child.lo = b.lo;
  child.hi = b.hi;
  if (first > 0) child.lo = boundBetween(at.at(first - 1), at.at(first));
  if (last < m - 1) child.hi = boundBetween(at.at(last), at.at(last + 1));
  // Estimates can stray past the bounds they lie between by their error:
  // the new bounds are kept within the old ones, in order.
  const auto within = [&](const Bound& bound) {
    if (CompareBounds(bound, b.lo) < 0) return b.lo;
    if (CompareBounds(bound, b.hi) > 0) return b.hi;
    return bound;
  };
  child.lo = within(child.lo);
  child.hi = within(child.hi);
  if (CompareBounds(child.lo, child.hi) > 0) std::swap(child.lo, child.hi);
  const double share = static_cast<double>(b.between) / static_cast<double>(m);
  const double expected = static_cast<double>(std::min(last, m - 1) - std::max<std::ptrdiff_t>(first, 0) + 1) * share;
  const double expectedBelow = static_cast<double>(std::max<std::ptrdiff_t>(first, 0)) * share;

  const OrderPtr order = orderAt(b);
  if (SameBound(child.lo, b.lo)) {
    child.loOrder = order;
    child.below = b.below;
  } else {
    auto lo = newOrder();
    child.below = b.below + countTo(*order, child.lo, {b.between, expectedBelow}, *lo);
    child.loOrder = std::move(lo);
  }
  const std::int64_t end = b.below + b.between;
  const PairsBetween pairs{b.between, expected};
  if (expected <= static_cast<double>(listLimit_)) {
    auto hiOrder = newOrder();
    if (listTo(*child.loOrder, child.hi, pairs, static_cast<std::int64_t>(listLimit_), listing_, hiOrder.get())) {
      // Listed: the ranks inside are answered now, the others go on.
      child.between = static_cast<std::int64_t>(listing_.size());
      std::vector<Rank> outside;
      for (const Rank& r : ranks) {
        if (r.rank > child.below && r.rank <= child.below + child.between)
          answers_[r.index] = selectExactly(listing_, r.rank - child.below - 1);
        else
          outside.push_back(r);
      }
      if (outside.empty()) return;
      dispatch(std::move(outside), b, std::move(child), std::move(hiOrder));
      return;
    }
  }
  OrderPtr hiOrder;
  if (SameBound(child.hi, b.hi)) {
    child.between = end - child.below;
  } else {
    const double probability = static_cast<double>(sampleSizeFor(expected)) / std::max(expected, 1.0);
    auto hi = newOrder();
    bool whole = false;
    child.between = sampleTo(*child.loOrder, child.hi, pairs, probability, child.sample, whole, hi.get());
    child.complete = whole && probability >= 1;
    hiOrder = std::move(hi);
  }
  child.stalled = child.below == b.below && child.between == b.between;
  dispatch(std::move(ranks), b, std::move(child), std::move(hiOrder));
}

// The ranks below the child's bounds go on between the parent's lo and the
// child's, those above between the child's hi and the parent's.
void Selector::dispatch(std::vector<Rank> ranks, Bracket& parent, Bracket child, OrderPtr hiOrder) {
  std::vector<Rank> low, inside, high;
  const std::int64_t childEnd = child.below + child.between, parentEnd = parent.below + parent.between;
  for (const Rank& r : ranks) (r.rank <= child.below ? low : r.rank > childEnd ? high : inside).push_back(r);
  if (!low.empty()) {
    Bracket lower;
    lower.lo = parent.lo;
    lower.hi = child.lo;
    lower.below = parent.below;
    lower.between = child.below - parent.below;
    lower.loOrder = parent.loOrder;
    lower.stalled = lower.between == parent.between;
    pending_.push_back({std::move(low), std::move(lower)});
  }
  if (!high.empty()) {
    Bracket upper;
    upper.lo = child.hi;
    upper.hi = parent.hi;
    upper.below = childEnd;
    upper.between = parentEnd - childEnd;
    upper.loOrder = std::move(hiOrder);
    upper.stalled = upper.between == parent.between;
    pending_.push_back({std::move(high), std::move(upper)});
  }
  if (!inside.empty()) pending_.push_back({std::move(inside), std::move(child)});
}

// Three parts about the sampled value u: below u, equal to u (answered at
// once) and above.  Each holds fewer pairs than the bracket.
void Selector::split(std::vector<Rank> ranks, Bracket& b, const Candidate& u) {
  Bracket under;
  under.lo = pairBound(u, false);
  under.hi = pairBound(u, true);
  const OrderPtr order = orderAt(b);
  const PairsBetween pairs{b.between, static_cast<double>(b.between)};
  auto underOrder = newOrder(), overOrder = newOrder();
  under.below = b.below + countTo(*order, under.lo, pairs, *underOrder);
  under.between = countTo(*underOrder, under.hi, pairs, *overOrder);
  under.loOrder = std::move(underOrder);
  dispatch(std::move(ranks), b, std::move(under), std::move(overOrder));
}

// The k-th (from 0) smallest exact slope among candidates.
Slope Selector::selectExactly(Candidates& c, std::int64_t k) {
  ERRSCOPE_EXPECTS(k >= 0 && k < static_cast<std::int64_t>(c.size()));
  if (c.size() >= 65536)
    if (const std::optional<Slope> found = selectAboutSample(c, k)) return *found;
  const Candidate found = selectAmong(c, k);
  return slopeOf(found.from, found.to);
}

// Two estimates A < B about the k-th from a random subsample split the
// candidates, in one pass, into those below A, those above B and the rest,
// and the (k − below)-th of the rest is found exactly.  It is the k-th of
// all when its limits lie clear of A's and B's: every candidate below A is
// then below it, every one above B above it.  Otherwise (a miss of the
// subsample) nothing is returned.
std::optional<Slope> Selector::selectAboutSample(const Candidates& c, std::int64_t k) {
  constexpr std::ptrdiff_t Size = 4096;
  Candidates sub(Size);
  for (Candidate& x : sub) x = c[random_.below(static_cast<std::uint32_t>(c.size()))];
  const double f = (static_cast<double>(k) + 0.5) / static_cast<double>(c.size());
  const double centre = f * Size, spread = 4 * std::sqrt(Size * f * (1 - f)) + 2;
  const auto first = static_cast<std::ptrdiff_t>(std::floor(centre - spread));
  const auto last = static_cast<std::ptrdiff_t>(std::ceil(centre + spread));
  if (first < 0 || last >= Size) return std::nullopt;
  const std::ptrdiff_t places[2] = {first, last};
  SelectPositions(sub, 0, Size, places);
  const Candidate a = sub[static_cast<std::size_t>(first)], b = sub[static_cast<std::size_t>(last)];
  std::int64_t below = 0;
  Candidates middle;
  for (const Candidate& x : c) {
    if (ByEstimate(x, a))
      ++below;
    else if (!ByEstimate(b, x))
      middle.push_back(x);
  }
  const std::int64_t at = k - below;
  if (at < 0 || at >= static_cast<std::int64_t>(middle.size())) return std::nullopt;
  const Candidate z = selectAmong(middle, at);
  if (!(LowerLimit(z) > UpperLimit(a) && UpperLimit(z) < LowerLimit(b))) return std::nullopt;
  return slopeOf(z.from, z.to);
}

// The k-th estimate v lies within the limits of the k-th exact slope;
// candidates whose upper limits lie below v's lower limit are below it,
// those whose lower limits lie above v's upper limit are above, and the
// rest are ordered exactly.
Candidate Selector::selectAmong(Candidates& c, std::int64_t k) const {
  std::nth_element(c.begin(), c.begin() + k, c.end(), ByEstimate);
  const Ext low = LowerLimit(c[static_cast<std::size_t>(k)]);
  const Ext high = UpperLimit(c[static_cast<std::size_t>(k)]);
  std::int64_t below = 0;
  Candidates middle;
  for (const Candidate& x : c) {
    if (UpperLimit(x) < low)
      ++below;
    else if (!(LowerLimit(x) > high))
      middle.push_back(x);
  }
  const std::int64_t at = k - below;
  ERRSCOPE_EXPECTS(at >= 0 && at < static_cast<std::int64_t>(middle.size()));
  std::nth_element(middle.begin(), middle.begin() + at, middle.end(), [&](const Candidate& x, const Candidate& y) {
    return CompareSlopes(slopeOf(x.from, x.to), slopeOf(y.from, y.to)) < 0;
  });
  return middle[static_cast<std::size_t>(at)];
}

bool ByXY(const SlopePoint& a, const SlopePoint& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); }

}  // namespace

PairwiseSlopes::PairwiseSlopes(std::span<const double> x, std::span<const double> y, SlopeSelectionTuning tuning)
    : tuning_(tuning) {
  ERRSCOPE_EXPECTS(x.size() == y.size());
  const std::size_t n = x.size();
  owned_.resize(n);
  for (std::size_t i = 0; i < n; ++i) owned_[i] = {x[i], y[i]};
  if (!std::is_sorted(owned_.begin(), owned_.end(), ByXY)) std::sort(owned_.begin(), owned_.end(), ByXY);
  points_ = owned_;
  countFinite();
}

PairwiseSlopes::PairwiseSlopes(std::span<const SlopePoint> sorted, SlopeSelectionTuning tuning, ParallelFor parallel)
    : points_(sorted), tuning_(tuning), parallel_(std::move(parallel)) {
  ERRSCOPE_EXPECTS(std::is_sorted(points_.begin(), points_.end(), ByXY));
  countFinite();
}

void PairwiseSlopes::countFinite() {
  ERRSCOPE_EXPECTS(points_.size() < (std::size_t{1} << 32));
  for (const SlopePoint& p : points_) ERRSCOPE_EXPECTS(std::isfinite(p.x) && std::isfinite(p.y));
  const auto count = static_cast<std::int64_t>(points_.size());
  finiteCount_ = count * (count - 1) / 2 -
                 TiedPairs(points_, [](const SlopePoint& a, const SlopePoint& b) { return a.x == b.x; });
}

std::vector<Slope> PairwiseSlopes::select(std::span<const std::int64_t> ranks) {
  Selector selector(points_, finiteCount_, tuning_, work_, parallel_);
  return selector.run(ranks);
}

PairwiseSlopes::MinusOneCounts PairwiseSlopes::countMinusOne() const {
  return CountSlopesOfMinusOne(points_, parallel_);
}

}  // namespace errscope

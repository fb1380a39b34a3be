#include "result_state.h"

#include <cstdint>
#include <cstring>
#include <optional>
#include <type_traits>
#include <vector>

#include "analysis/failure.h"

namespace errscope::python {

namespace {

// Every member of the result is listed once, in Members below, for both
// directions: a part that is trivially copyable travels as its bytes (so a
// member added inside one travels with no edit here), the others member by
// member.  A member added at the top of AnalysisResult or AgreementResult
// must be added to Members (the package's pickling test compares the JSON
// of a result and of its copy).

// Const for writing, not for reading: one list serves both.
template <typename Archive, typename T>
using Part = std::conditional_t<Archive::Reading, T, const T>;

template <typename A>
void Members(A& a, Part<A, FieldLabel>& f) {
  a(f.number);
  a(f.name);
}

template <typename A>
void Members(A& a, Part<A, GroupLabel>& g) {
  a(g.by);
  a(g.name);
}

template <typename A>
void Members(A& a, Part<A, LeftOutObservations>& l) {
  a(l.count);
  a(l.firstLines);
}

template <typename A>
void Members(A& a, Part<A, AgreementResult::LevelBiases>& b) {
  a(b.defined);
  a(b.bias);
  a(b.intervalsDefined);
  a(b.intervals);
}

using DecisionLevels = decltype(AgreementResult::decisionLevels);
template <typename A>
void Members(A& a, Part<A, DecisionLevels>& d) {
  a(d.levels);
  a(d.leastSquares);
  a(d.deming);
  a(d.passingBablok);
}

using Bootstrap = decltype(AgreementResult::bootstrap);
template <typename A>
void Members(A& a, Part<A, Bootstrap>& b) {
  a(b.done);
  a(b.resamples);
  a(b.seed);
  a(b.jackknifeSamples);
  a(b.passingBablokSlope);
  a(b.passingBablokIntercept);
  a(b.demingSlope);
  a(b.demingIntercept);
  a(b.concordance);
  a(b.leastSquaresBias);
  a(b.demingBias);
}

template <typename A>
void Members(A& a, Part<A, AgreementResult>& g) {
  a(g.level);
  a(g.demingRatio);
  a(g.proportionalBias);
  a(g.heteroscedasticity);
  a(g.limits);
  a(g.against);
  a(g.limitsByLevel);
  a(g.nonparametricLimits);
  a(g.repeatedMeasures);
  a(g.concordance);
  a(g.deming);
  a(g.demingWeighting);
  a(g.weightedDeming);
  a(g.passingBablok);
  a(g.decisionLevels);
  a(g.bootstrap);
}

template <typename A>
void Members(A& a, Part<A, AnalysisResult>& r) {
  a(r.precision);
  a(r.file);
  a(r.fileChecksum);
  a(r.group);
  a(r.failure);
  a(r.standard);
  a(r.tested);
  a(r.observations);
  a(r.rowCount);
  a(r.normalityReference);
  a(r.confidenceReference);
  a(r.proportionReference);
  a(r.degreesOfFreedom);
  a(r.tailProbability);
  a(r.twoSidedLevel);
  a(r.tValue);
  a(r.criticalR);
  a(r.toleranceFactor);
  a(r.criticalValueSource);
  a(r.toleranceFactorSource);
  a(r.beyondSimulatedRows);
  a(r.lowDegreesOfFreedom);
  a(r.singleBeyondDialogue);
  a(r.leftOut);
  a(r.percentLeftOut);
  a(r.notes);
  a(r.absolute);
  a(r.percent);
  a(r.agreement);
}

class Writer {
 public:
  static constexpr bool Reading = false;
  template <typename T>
  void operator()(const T& value) {
    if constexpr (std::is_trivially_copyable_v<T>) {
      bytes_.append(reinterpret_cast<const char*>(&value), sizeof value);
    } else {
      Members(*this, value);
    }
  }
  void operator()(const std::string& text) {
    (*this)(static_cast<std::uint64_t>(text.size()));
    bytes_ += text;
  }
  template <typename T>
  void operator()(const std::vector<T>& values) {
    (*this)(static_cast<std::uint64_t>(values.size()));
    for (const T& value : values) (*this)(value);
  }
  template <typename T>
    requires(!std::is_trivially_copyable_v<std::optional<T>>)
  void operator()(const std::optional<T>& value) {
    (*this)(value.has_value());
    if (value) (*this)(*value);
  }
  std::string take() { return std::move(bytes_); }

 private:
  std::string bytes_;
};

class Reader {
 public:
  static constexpr bool Reading = true;
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}
  template <typename T>
  void operator()(T& value) {
    if constexpr (std::is_trivially_copyable_v<T>) {
      std::memcpy(&value, next(sizeof value), sizeof value);
    } else {
      Members(*this, value);
    }
  }
  void operator()(std::string& text) {
    const std::size_t size = count(1);
    text.assign(next(size), size);
  }
  template <typename T>
  void operator()(std::vector<T>& values) {
    values.assign(count(std::is_trivially_copyable_v<T> ? sizeof(T) : 1), T{});
    for (T& value : values) (*this)(value);
  }
  template <typename T>
    requires(!std::is_trivially_copyable_v<std::optional<T>>)
  void operator()(std::optional<T>& value) {
    bool present = false;
    (*this)(present);
    value.reset();
    if (present) (*this)(value.emplace());
  }
  bool done() const { return bytes_.empty(); }

 private:
  // A count of items of at least `itemSize` bytes each, which the bytes left can hold.
  std::size_t count(std::size_t itemSize) {
    std::uint64_t n = 0;
    (*this)(n);
    if (n > bytes_.size() / itemSize) Refuse();
    return static_cast<std::size_t>(n);
  }
  const char* next(std::size_t size) {
    if (size > bytes_.size()) Refuse();
    const char* at = bytes_.data();
    bytes_.remove_prefix(size);
    return at;
  }
  [[noreturn]] static void Refuse() {
    throw AnalysisFailure("Not a result's state", "its bytes end early or run on", FailureKind::Input);
  }
  std::string_view bytes_;
};

// What identifies this build's layout of the result.
struct Layout {
  char magic[8] = {'e', 'r', 'r', 's', 'c', 'o', 'p', 'e'};
  std::uint32_t sizes[6] = {sizeof(AnalysisResult), sizeof(AgreementResult), sizeof(SeriesResult),
                            sizeof(AgreementResult::RepeatedMeasures), sizeof(AgreementResult::NonparametricLimits),
                            sizeof(AgreementResult::PassingBablok)};
};

}  // namespace

std::string ResultState(const AnalysisResult& result) {
  Writer writer;
  writer(Layout{});
  writer(result);
  return writer.take();
}

AnalysisResult ResultFromState(std::string_view state) {
  Reader reader(state);
  Layout layout, expected;
  reader(layout);
  if (std::memcmp(&layout, &expected, sizeof layout) != 0)
    throw AnalysisFailure("Not a result's state", "it comes from another build of errscope", FailureKind::Input);
  AnalysisResult result;
  reader(result);
  if (!reader.done())
    throw AnalysisFailure("Not a result's state", "its bytes end early or run on", FailureKind::Input);
  return result;
}

}  // namespace errscope::python

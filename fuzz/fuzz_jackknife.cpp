// The jackknife's fast methods against the literal passes on arbitrary
// series: the same bits of every pass's sums, of the whole-series and of the
// jackknife deviation, the same progress, and, when a sum overflows, the same
// fatal error (message and location) after the same progress.
//
// Input: a first byte choosing the reading of the rest, then at most 256
// values.  An even first byte reads 4-byte float bit patterns, every float
// (NaN, infinities and subnormals too); an odd one reads 3-byte values
// ±(1 + f/2^15)·2^x with x in −64..63, or 0, whose short significands and
// narrow range make midpoint squares, tiny sums beside huge squares and long
// runs without overflow common.
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "stats/jackknife.h"
#include "stats/jackknife_passes.h"

namespace {

using errscope::FatalError;
using errscope::Jackknife;
using errscope::JackknifeMethod;
using JackknifeResult = errscope::JackknifeResult<float>;
using SeriesSums = errscope::SeriesSums<float>;
using errscope::fuzz::exact;

constexpr std::size_t MaxValues = 256;

std::vector<float> readValues(const std::uint8_t* data, std::size_t size) {
  std::vector<float> values;
  if (size == 0) return values;
  const bool raw = data[0] % 2 == 0;
  const std::size_t width = raw ? 4 : 3;
  for (std::size_t at = 1; at + width <= size && values.size() < MaxValues; at += width) {
    const std::uint8_t* v = data + at;
    if (raw) {
      std::uint32_t bits;
      std::memcpy(&bits, v, 4);
      values.push_back(std::bit_cast<float>(bits));
      continue;
    }
    const int exponent = static_cast<std::int8_t>(v[0]) / 2;
    const unsigned fraction = (v[1] | (v[2] << 8)) & 0x7FFFu;
    const float sign = v[2] & 0x80 ? -1.0f : 1.0f;
    values.push_back(v[0] == 0x80 ? sign * 0.0f
                                  : sign * std::ldexp(1.0f + static_cast<float>(fraction) * 0x1p-15f, exponent));
  }
  return values;
}

std::string hex(float x) {
  char text[32];
  std::snprintf(text, sizeof text, "%a", static_cast<double>(x));
  return text;
}

std::string describe(const std::vector<float>& values) {
  std::string text = std::to_string(values.size()) + " values:";
  for (std::size_t i = 0; i < values.size() && i < 12; ++i) text += " " + hex(values[i]);
  return text + (values.size() > 12 ? " ..." : "");
}

bool sameBits(float a, float b) { return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b); }

// Empty when equal, else the first pass whose sums differ.
std::string firstDifference(const std::vector<SeriesSums>& expected, const std::vector<SeriesSums>& actual) {
  for (std::size_t j = 0; j < expected.size(); ++j)
    if (!sameBits(expected[j].sum, actual[j].sum) || !sameBits(expected[j].sumOfSquares, actual[j].sumOfSquares))
      return "pass " + std::to_string(j + 1) + ": " + hex(actual[j].sum) + ", " + hex(actual[j].sumOfSquares) +
             " literally " + hex(expected[j].sum) + ", " + hex(expected[j].sumOfSquares);
  return {};
}

struct Outcome {
  std::optional<JackknifeResult> result;
  std::string failure;
  std::vector<int> progress;
  std::vector<SeriesSums> passSums;
};

Outcome run(const std::vector<float>& values, JackknifeMethod method) {
  Outcome outcome;
  outcome.passSums.resize(values.size());
  try {
    outcome.result = Jackknife<float>(values, [&](int j) { outcome.progress.push_back(j); }, method, outcome.passSums);
  } catch (const FatalError& error) {
    outcome.failure = std::string(error.message()) + error.locationText();
  }
  return outcome;
}

void checkJackknife(const std::vector<float>& values) {
  const Outcome literal = run(values, JackknifeMethod::Literal);
  FUZZ_CHECK(literal.result || literal.failure.rfind("Overflow in line", 0) == 0,
             describe(values) + ": literal failure " + literal.failure);
  for (const JackknifeMethod method : {JackknifeMethod::SharedPrefix, JackknifeMethod::Vector}) {
    const Outcome fast = run(values, method);
    const std::string detail = describe(values) + (method == JackknifeMethod::Vector ? ", vector" : ", prefix");
    FUZZ_CHECK(fast.failure == literal.failure, detail + ": failure " + fast.failure + " literally " + literal.failure);
    FUZZ_CHECK(fast.progress == literal.progress, detail + ": other progress");
    if (!literal.result) continue;
    FUZZ_CHECK(sameBits(fast.result->wholeStdDev, literal.result->wholeStdDev), detail);
    FUZZ_CHECK(sameBits(fast.result->stdDev, literal.result->stdDev),
               detail + ": " + exact(fast.result->stdDev) + " literally " + exact(literal.result->stdDev));
    const std::string difference = firstDifference(literal.passSums, fast.passSums);
    FUZZ_CHECK(difference.empty(), detail + ": " + difference);
  }
}

// The pass routines on their own, without the whole-series sums that come
// first in Jackknife() (and fail first): the shared prefix makes exactly the
// literal steps, so it overflows exactly when they do; the vector passes may
// also report an overflow in a lane past the last pass, never miss one.
void checkPassRoutines(const std::vector<float>& values) {
  namespace jk = errscope::jackknife;
  std::vector<SeriesSums> literal(values.size()), prefix(values.size()), vector(values.size());
  const bool literalOk = jk::LiteralPassSums<float>(values, literal);
  const bool prefixOk = jk::SharedPrefixPassSums<float>(values, prefix);
  const bool vectorOk = jk::VectorPassSums(values, vector);
  FUZZ_CHECK(prefixOk == literalOk, describe(values) + ": prefix overflow " + std::to_string(!prefixOk));
  FUZZ_CHECK(literalOk || !vectorOk, describe(values) + ": vector passes missed an overflow");
  if (prefixOk) {
    const std::string difference = firstDifference(literal, prefix);
    FUZZ_CHECK(difference.empty(), describe(values) + ", prefix: " + difference);
  }
  if (vectorOk) {
    const std::string difference = firstDifference(literal, vector);
    FUZZ_CHECK(difference.empty(), describe(values) + ", vector: " + difference);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<float> values = readValues(data, size);
  if (values.size() < 3) return 0;
  checkJackknife(values);
  checkPassRoutines(values);
  return 0;
}

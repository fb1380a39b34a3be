#pragma once
// Random numbers whose stream is fixed by the seed alone, on every machine
// and for every number of threads: the counter-based generator
// Philox4x32-10 of Salmon, Moraes, Dror and Shaw ("Parallel random numbers:
// as easy as 1, 2, 3", SC 2011), written out here because the standard
// library's distributions differ between library implementations.  Output
// (stream s, draw k) is Philox applied to the counter (k, s) under the key
// (the seed): any draw of any stream is computed on its own, so a resample
// draws the same numbers on whichever thread it runs.
#include <array>
#include <cstdint>

namespace errscope {

// Philox4x32 with 10 rounds: the four 32-bit words of the block `counter`
// under `key`.
std::array<std::uint32_t, 4> Philox4x32(std::array<std::uint32_t, 4> counter, std::array<std::uint32_t, 2> key);

// The 64-bit draws of one stream: each block gives two.
class PhiloxStream {
 public:
  PhiloxStream(std::uint64_t seed, std::uint64_t stream) : seed_(seed), stream_(stream) {}
  std::uint64_t next();
  // A whole number uniform on [0, n), n ≥ 1, by Lemire's multiply-and-reject
  // ("Fast random integer generation in an interval", ACM TOMACS 2019): the
  // high word of draw·n, a draw redrawn when the low word falls below
  // 2^64 mod n, so that every value has the same chance.
  std::uint64_t below(std::uint64_t n);

 private:
  std::uint64_t seed_, stream_;
  std::uint64_t block_ = 0;
  std::array<std::uint32_t, 4> words_{};
  int used_ = 4;  // words of the current block handed out
};

}  // namespace errscope

#include "stats/philox_generator.h"

namespace errscope {

namespace {

__extension__ typedef unsigned __int128 Wide;

constexpr std::uint32_t Multiplier0 = 0xD2511F53u, Multiplier1 = 0xCD9E8D57u;
constexpr std::uint32_t Weyl0 = 0x9E3779B9u, Weyl1 = 0xBB67AE85u;

void MultiplyHighLow(std::uint32_t a, std::uint32_t b, std::uint32_t& high, std::uint32_t& low) {
  const std::uint64_t product = std::uint64_t{a} * b;
  high = static_cast<std::uint32_t>(product >> 32);
  low = static_cast<std::uint32_t>(product);
}

}  // namespace

std::array<std::uint32_t, 4> Philox4x32(std::array<std::uint32_t, 4> c, std::array<std::uint32_t, 2> key) {
  for (int round = 0; round < 10; ++round) {
    if (round > 0) key[0] += Weyl0, key[1] += Weyl1;
    std::uint32_t high0, low0, high1, low1;
    MultiplyHighLow(Multiplier0, c[0], high0, low0);
    MultiplyHighLow(Multiplier1, c[2], high1, low1);
    c = {high1 ^ c[1] ^ key[0], low1, high0 ^ c[3] ^ key[1], low0};
  }
  return c;
}

std::uint64_t PhiloxStream::next() {
  if (used_ == 4) {
    words_ = Philox4x32({static_cast<std::uint32_t>(block_), static_cast<std::uint32_t>(block_ >> 32),
                         static_cast<std::uint32_t>(stream_), static_cast<std::uint32_t>(stream_ >> 32)},
                        {static_cast<std::uint32_t>(seed_), static_cast<std::uint32_t>(seed_ >> 32)});
    ++block_;
    used_ = 0;
  }
  const std::uint64_t draw = std::uint64_t{words_[used_]} | std::uint64_t{words_[used_ + 1]} << 32;
  used_ += 2;
  return draw;
}

std::uint64_t PhiloxStream::below(std::uint64_t n) {
  Wide product = static_cast<Wide>(next()) * n;
  auto low = static_cast<std::uint64_t>(product);
  if (low < n) {
    const std::uint64_t threshold = (0 - n) % n;  // 2^64 mod n
    while (low < threshold) {
      product = static_cast<Wide>(next()) * n;
      low = static_cast<std::uint64_t>(product);
    }
  }
  return static_cast<std::uint64_t>(product >> 64);
}

}  // namespace errscope

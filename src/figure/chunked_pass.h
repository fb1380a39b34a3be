#pragma once
// A pass over the observations in contiguous chunks, each on a thread of its
// own (the last on the caller's): for the layout's passes whose results do
// not depend on how the observations are split (least and greatest values,
// counts), so that a figure of millions of points is laid out on the run's
// threads with the same bytes as on one.
#include <algorithm>
#include <cstddef>
#include <system_error>
#include <thread>
#include <vector>

namespace errscope {

// Chunks below this many observations are not worth a thread.
inline constexpr std::size_t SmallestChunk = std::size_t{1} << 18;

// How many chunks a pass over n observations takes on at most `threads`.
inline std::size_t ChunkCount(int threads, std::size_t n) {
  const std::size_t most = std::max<std::size_t>(1, n / SmallestChunk);
  return std::clamp<std::size_t>(threads > 0 ? static_cast<std::size_t>(threads) : 1, 1, most);
}

// pass(chunk, begin, end) for each of `chunks` contiguous chunks of [0, n);
// a chunk whose thread cannot be started runs on the caller's.
template <typename Pass>
void ForEachChunk(std::size_t chunks, std::size_t n, const Pass& pass) {
  const auto begin = [&](std::size_t chunk) { return n / chunks * chunk + std::min(chunk, n % chunks); };
  std::vector<std::thread> threads;
  std::vector<std::size_t> unstarted;
  for (std::size_t chunk = 0; chunk + 1 < chunks; ++chunk) {
    try {
      threads.emplace_back([&, chunk] { pass(chunk, begin(chunk), begin(chunk + 1)); });
    } catch (const std::system_error&) {
      unstarted.push_back(chunk);
    }
  }
  pass(chunks - 1, begin(chunks - 1), n);
  for (const std::size_t chunk : unstarted) pass(chunk, begin(chunk), begin(chunk + 1));
  for (std::thread& t : threads) t.join();
}

}  // namespace errscope

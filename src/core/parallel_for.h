#pragma once
// Independent tasks on several threads, for the kernels.  A ParallelFor runs
// the tasks 0 … count − 1 and returns once every one has ended.  A kernel
// given one cuts its work into parts fixed by the data alone, never by the
// number of threads, and combines the parts' results in part order, so its
// result has the same bits whether the parts run on one thread or on many.
// An empty ParallelFor runs the tasks in order on the calling thread.
#include <algorithm>
#include <cstddef>
#include <functional>
#include <utility>

namespace errscope {

class ParallelFor {
 public:
  using Task = std::function<void(std::size_t task)>;
  using Runner = std::function<void(std::size_t count, const Task& task)>;

  ParallelFor() = default;
  // Up to `width` threads run the tasks at once, through `runner`, which
  // keeps run's promise (ThreadPool's does).
  ParallelFor(unsigned width, Runner runner) : width_(width), runner_(std::move(runner)) {}

  // The threads that may run tasks at once: 1 for an empty ParallelFor.
  unsigned width() const { return runner_ && width_ > 1 ? width_ : 1; }
  explicit operator bool() const { return width() > 1; }

  // Runs task(0) … task(count − 1), each once, in any order and on any
  // threads.  The exception of the lowest-numbered task that throws is
  // rethrown once every task has ended; on one thread the tasks run in
  // order and the first exception ends them.
  void run(std::size_t count, const Task& task) const {
    if (width() > 1 && count > 1) {
      runner_(count, task);
      return;
    }
    for (std::size_t i = 0; i < count; ++i) task(i);
  }

 private:
  unsigned width_ = 1;
  Runner runner_;
};

// part(begin, end) for the parts [k·size, min(count, (k + 1)·size)) of
// [0, count), k = 0, 1, …, on `parallel`.
template <typename Part>
void ForEachPart(const ParallelFor& parallel, std::size_t count, std::size_t size, const Part& part) {
  const std::size_t parts = (count + size - 1) / size;
  parallel.run(parts, [&](std::size_t k) { part(k * size, std::min(count, (k + 1) * size)); });
}

}  // namespace errscope

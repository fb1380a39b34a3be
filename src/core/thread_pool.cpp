/*
 * Shares out batches of tasks between the calling thread and the workers, with one mutex guarding
 * all batch state and released while a task runs. run lists a batch held on its own stack, and
 * both it and work take tasks through runNext. run returns only when ended reaches count, so no
 * worker is left with a dangling batch.
 */
#include "core/thread_pool.h"

#include <algorithm>
#include <exception>
#include <limits>

namespace errscope {

struct ThreadPool::Batch {
  const ParallelFor::Task* task = nullptr;
  std::size_t count = 0;
  std::size_t next = 0;   // the next task to take
  std::size_t ended = 0;  // tasks that have returned or thrown
  std::size_t failedTask = std::numeric_limits<std::size_t>::max();
  std::exception_ptr failure;  // that of failedTask, the lowest task that threw
};

ThreadPool::ThreadPool(unsigned threads)
    : threads_(threads != 0 ? threads : std::max(1u, std::thread::hardware_concurrency())) {}

ThreadPool::~ThreadPool() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

ParallelFor ThreadPool::executor() {
  if (threads_ <= 1) return {};
  return ParallelFor(threads_, [this](std::size_t count, const ParallelFor::Task& task) { run(count, task); });
}

void ThreadPool::run(std::size_t count, const ParallelFor::Task& task) {
  Batch batch;
  batch.task = &task;
  batch.count = count;
  std::unique_lock lock(mutex_);
  // The caller is one of the threads: with threads_ at 4, three workers start.
  if (workers_.empty())
    for (unsigned k = 1; k < threads_; ++k) workers_.emplace_back([this] { work(); });
  open_.push_back(&batch);
  wake_.notify_all();
  while (batch.next < batch.count) runNext(batch, lock);
  ended_.wait(lock, [&] { return batch.ended == batch.count; });
  if (batch.failure) std::rethrow_exception(batch.failure);
}

// Takes the batch's next task and runs it with the lock released.
void ThreadPool::runNext(Batch& batch, std::unique_lock<std::mutex>& lock) {
  const std::size_t i = batch.next++;
  // Nested batches may have been added behind this one, so it is searched for.
  if (batch.next == batch.count) open_.erase(std::find(open_.begin(), open_.end(), &batch));
  lock.unlock();
  std::exception_ptr failure;
  try {
    (*batch.task)(i);
  } catch (...) {
    failure = std::current_exception();
  }
  lock.lock();
  // If task 5 throws before task 2, 2 < 5 replaces the failure; a later 7 is ignored.
  if (failure && i < batch.failedTask) {
    batch.failedTask = i;
    batch.failure = failure;
  }
  if (++batch.ended == batch.count) ended_.notify_all();
}

void ThreadPool::work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return stopping_ || !open_.empty(); });
    // Waking with nothing open means stopping_ is set.
    if (open_.empty()) return;
    runNext(*open_.back(), lock);
  }
}

}  // namespace errscope

#include "datafile/read_ahead.h"

#include <condition_variable>
#include <cstring>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace errscope {

namespace {

constexpr std::size_t ChunkBytes = std::size_t{1} << 20;
constexpr std::size_t Chunks = 8;  // what the thread may run ahead: 8 MiB

struct Chunk {
  std::vector<char> bytes;
  std::size_t size = 0, at = 0;
  ByteSource::Progress after;  // the source's progress once the chunk was filled
};

// What the thread and the caller share: the thread holds it too, so that a
// thread still waiting on a pipe when the caller is gone can finish alone.
struct Shared {
  explicit Shared(std::unique_ptr<ByteSource> s) : source(std::move(s)), chunks(Chunks) {
    for (Chunk& chunk : chunks) chunk.bytes.resize(ChunkBytes);
  }
  std::unique_ptr<ByteSource> source;
  std::vector<Chunk> chunks;
  mutable std::mutex mutex;
  std::condition_variable changed;
  std::size_t first = 0, filled = 0;  // the oldest chunk filled, and how many are
  bool ended = false, stopping = false;
  std::exception_ptr failure;
  ByteSource::Progress progress;  // as of the chunk the caller reads

  // On the thread: fills the free chunks in turn until the source ends or fails.
  void produce() {
    std::size_t next = 0;
    for (;;) {
      {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return filled < chunks.size() || stopping; });
        if (stopping) return;
      }
      Chunk& chunk = chunks[next];
      std::exception_ptr failed;
      std::size_t size = 0;
      try {
        while (size < ChunkBytes) {
          const std::size_t got = source->read(chunk.bytes.data() + size, ChunkBytes - size);
          if (got == 0) break;
          size += got;
        }
      } catch (...) {
        failed = std::current_exception();
      }
      const std::lock_guard lock(mutex);
      chunk.size = size;
      chunk.at = 0;
      chunk.after = source->progress();
      if (size > 0) {
        ++filled;
        next = (next + 1) % chunks.size();
      }
      if (size < ChunkBytes || failed) {
        failure = failed;
        ended = true;
      }
      changed.notify_all();
      if (ended) return;
    }
  }
};

class ReadAheadSource final : public ByteSource {
 public:
  explicit ReadAheadSource(std::unique_ptr<ByteSource> source) : shared_(std::make_shared<Shared>(std::move(source))) {
    try {
      std::thread([shared = shared_] { shared->produce(); }).detach();
    } catch (const std::system_error&) {
      alone_ = true;  // no thread: read() reads the source itself
    }
  }
  // The thread ends at once unless it waits on a pipe; then it ends when the
  // pipe gives or closes, on its own.
  ~ReadAheadSource() override {
    {
      const std::lock_guard lock(shared_->mutex);
      shared_->stopping = true;
    }
    shared_->changed.notify_all();
  }
  ReadAheadSource(const ReadAheadSource&) = delete;
  ReadAheadSource& operator=(const ReadAheadSource&) = delete;

  std::size_t read(char* into, std::size_t n) override {
    Shared& s = *shared_;
    if (alone_) return s.source->read(into, n);
    std::size_t done = 0;
    std::unique_lock lock(s.mutex);
    while (done < n) {
      s.changed.wait(lock, [&] { return s.filled > 0 || s.ended; });
      if (s.filled == 0) {
        if (s.failure && done == 0) std::rethrow_exception(std::exchange(s.failure, nullptr));
        break;
      }
      // The chunk is the caller's until it is handed back.
      Chunk& chunk = s.chunks[s.first];
      s.progress = chunk.after;
      lock.unlock();
      const std::size_t take = std::min(n - done, chunk.size - chunk.at);
      std::memcpy(into + done, chunk.bytes.data() + chunk.at, take);
      chunk.at += take;
      done += take;
      lock.lock();
      if (chunk.at == chunk.size) {
        s.first = (s.first + 1) % s.chunks.size();
        --s.filled;
        s.changed.notify_all();
      }
    }
    return done;
  }
  Progress progress() const override {
    if (alone_) return shared_->source->progress();
    const std::lock_guard lock(shared_->mutex);
    return shared_->progress;
  }
  std::uint64_t size() const override { return shared_->source->size(); }
  // The thread is done with the source once the text is read to its end
  // (the chunks it holds taken and dropped); the source's own bytes follow.
  std::string checksum() override {
    if (!alone_) {
      std::vector<char> rest(65536);
      while (read(rest.data(), rest.size()) > 0) {
      }
    }
    return shared_->source->checksum();
  }

 private:
  std::shared_ptr<Shared> shared_;
  bool alone_ = false;
};

}  // namespace

std::unique_ptr<ByteSource> ReadAhead(std::unique_ptr<ByteSource> source) {
  return std::make_unique<ReadAheadSource>(std::move(source));
}

}  // namespace errscope

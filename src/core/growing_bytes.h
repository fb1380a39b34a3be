#pragma once
// A byte buffer in one anonymous mapping that grows by mremap: the kernel
// moves its pages instead of copying them, so a buffer grown from S to 1.5·S
// never holds 2.5·S at once, as a vector's copy would.  Bytes are left
// uninitialised and pages never touched cost nothing; a block of several MB
// is offered transparent huge pages, like UninitialisedAllocator's.
#include <cstddef>
#include <utility>

namespace errscope {

class GrowingBytes {
 public:
  GrowingBytes() = default;
  ~GrowingBytes();
  GrowingBytes(const GrowingBytes&) = delete;
  GrowingBytes& operator=(const GrowingBytes&) = delete;
  // Its pages go with it: a buffer handed on keeps the memory it touched.
  GrowingBytes(GrowingBytes&& other) noexcept { swap(other); }
  GrowingBytes& operator=(GrowingBytes&& other) noexcept {
    GrowingBytes(std::move(other)).swap(*this);
    return *this;
  }
  void swap(GrowingBytes& other) noexcept {
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    std::swap(mapped_, other.mapped_);
  }

  char* data() { return data_; }
  const char* data() const { return data_; }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  char operator[](std::size_t i) const { return data_[i]; }
  // Keeps the first min(size(), n) bytes; std::bad_alloc when the memory
  // cannot be had.
  void resize(std::size_t n);

 private:
  char* data_ = nullptr;
  std::size_t size_ = 0, mapped_ = 0;
};

}  // namespace errscope

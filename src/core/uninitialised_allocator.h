#pragma once
// An allocator that leaves the elements of a growing vector uninitialised,
// so that the threads filling it are the first to touch its pages and
// nothing is written twice.  A block of several MB is offered the kernel's
// transparent huge pages (where they are enabled on request): a 2 MB page is
// one fault where 4 KB pages are 512, and the long arrays of 10^7
// observations took a tenth of the run in page faults.  Pages never touched
// still cost nothing.
#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>

namespace errscope {

template <typename T>
struct UninitialisedAllocator : std::allocator<T> {
  template <typename U>
  struct rebind {
    using other = UninitialisedAllocator<U>;
  };
  T* allocate(std::size_t n) {
    T* const block = std::allocator<T>::allocate(n);
    constexpr std::size_t Page = 4096, HugePagesFrom = std::size_t{4} << 20;
    const std::size_t bytes = n * sizeof(T);
    if (bytes >= HugePagesFrom) {
      const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(block) + Page - 1) / Page * Page;
      const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(block) + bytes) / Page * Page;
      ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);  // a hint: its failure changes nothing
    }
    return block;
  }
  template <typename U>
  void construct(U* place) noexcept {
    ::new (static_cast<void*>(place)) U;
  }
  template <typename U, typename... Args>
  void construct(U* place, Args&&... args) {
    ::new (static_cast<void*>(place)) U(std::forward<Args>(args)...);
  }
};

}  // namespace errscope

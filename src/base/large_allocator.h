#pragma once

#include <cstddef>
#include <new>
#include <vector>

namespace sheaf {

// Blocks this large are mapped straight from the system. On POSIX they carry a hint for huge
// pages: filling a store of millions of lines then costs a few hundred page faults instead of
// one per 4 KiB.
inline constexpr size_t kLargeBlock = size_t(4) << 20;
void* MapLarge(size_t bytes);
void UnmapLarge(void* block, size_t bytes);
// Moves a block of MapLarge to a larger mapping: on Linux the system moves its pages, copying
// no byte; elsewhere the bytes are copied.
void* RemapLarge(void* block, size_t bytes, size_t new_bytes);

template <class T>
struct LargeAllocator {
  using value_type = T;

  LargeAllocator() = default;
  template <class U>
  LargeAllocator(const LargeAllocator<U>&) {}

  T* allocate(size_t n) {
    if (n > size_t(-1) / sizeof(T)) throw std::bad_array_new_length();
    const size_t bytes = n * sizeof(T);
    return static_cast<T*>(bytes >= kLargeBlock ? MapLarge(bytes) : ::operator new(bytes));
  }
  void deallocate(T* block, size_t n) {
    const size_t bytes = n * sizeof(T);
    if (bytes >= kLargeBlock) {
      UnmapLarge(block, bytes);
    } else {
      ::operator delete(block);
    }
  }

  template <class U>
  bool operator==(const LargeAllocator<U>&) const {
    return true;
  }
};

// A list of millions of items, in large blocks past kLargeBlock.
template <class T>
using LargeVector = std::vector<T, LargeAllocator<T>>;

}  // namespace sheaf

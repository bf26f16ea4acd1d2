#pragma once

#include <algorithm>
#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

#include "base/large_allocator.h"

namespace sheaf {

// Items that copy as bytes, in one block that grows without ever holding two copies: past
// kLargeBlock the system moves its pages to a larger mapping instead, so growing touches no
// memory twice.
template <class T>
class FlatArray {
  static_assert(std::is_trivially_copyable_v<T>);

 public:
  FlatArray() = default;
  FlatArray(const FlatArray& other) { Append(other.data_, other.size_); }
  FlatArray(FlatArray&& other) noexcept { Swap(other); }
  FlatArray& operator=(FlatArray other) noexcept {
    Swap(other);
    return *this;
  }
  ~FlatArray() { LargeAllocator<T>().deallocate(data_, capacity_); }

  T* data() { return data_; }
  const T* data() const { return data_; }
  size_t size() const { return size_; }
  T& operator[](size_t i) { return data_[i]; }
  const T& operator[](size_t i) const { return data_[i]; }
  void Reserve(size_t capacity) {
    if (capacity > capacity_) Reallocate(capacity);
  }
  void Append(const T* first, size_t count) {
    if (count > capacity_ - size_) Reallocate(Grown(count));
    std::copy_n(first, count, data_ + size_);
    size_ += count;
  }
  void Add(const T& item) { Append(&item, 1); }
  void Truncate(size_t size) { size_ = size; }
  bool operator==(const FlatArray& other) const {
    return std::equal(data_, data_ + size_, other.data_, other.data_ + other.size_);
  }

 private:
  void Swap(FlatArray& other) noexcept {
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    std::swap(capacity_, other.capacity_);
  }
  // The most items whose bytes a size_t can count; doubling a 32-bit process's arrays can pass it.
  static constexpr size_t kMost = size_t(-1) / sizeof(T);
  // Twice the capacity, or room for `count` more where that is short.
  size_t Grown(size_t count) const {
    if (count > kMost - size_) throw std::bad_array_new_length();
    return std::max(size_ + count, capacity_ < kMost / 2 ? 2 * capacity_ : kMost);
  }
  void Reallocate(size_t capacity) {
    // Refused before any size in bytes is reckoned, which would wrap.
    if (capacity > kMost) throw std::bad_array_new_length();
    // LargeAllocator maps a block of kLargeBlock or more; capacity only grows, so a mapped block
    // stays mapped.
    LargeAllocator<T> allocator;
    if (capacity_ * sizeof(T) >= kLargeBlock) {
      data_ = static_cast<T*>(RemapLarge(data_, capacity_ * sizeof(T), capacity * sizeof(T)));
    } else {
      T* data = allocator.allocate(capacity);
      std::copy_n(data_, size_, data);
      allocator.deallocate(data_, capacity_);
      data_ = data;
    }
    capacity_ = capacity;
  }

  T* data_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

// Bytes in one block; see FlatArray.
using ByteBuffer = FlatArray<char>;

}  // namespace sheaf

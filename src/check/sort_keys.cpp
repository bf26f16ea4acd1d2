/*
 * Stable radix sort of 64-bit keys on bits 32 and up, one counting pass per 11-bit digit, lowest
 * digit first.
 */
#include "check/sort_keys.h"

#include <array>
#include <utility>

namespace sheaf {

void SortByHighHalf(Keys& keys) {
  constexpr int kBits = 11;
  constexpr size_t kBuckets = size_t(1) << kBits;
  Keys sorted(keys.size());
  for (int shift = 32; shift < 64; shift += kBits) {
    std::array<size_t, kBuckets> place{};
    for (const uint64_t key : keys) ++place[(key >> shift) & (kBuckets - 1)];
    size_t at = 0;
    // Turns each bucket's count into its first place in `sorted`: counts 2, 3, 1 become 0, 2, 5.
    for (size_t& first : place) at += std::exchange(first, at);
    for (const uint64_t key : keys) sorted[place[(key >> shift) & (kBuckets - 1)]++] = key;
    keys.swap(sorted);
  }
}

}  // namespace sheaf

#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "collect_patches.h"

namespace sheaf {

// The most patches held between their read and their take: read(i) and take(j) never run at
// once for two patches that this many apart.
inline constexpr size_t kReadAheadHeld = 512;

// Reads `patches` a batch ahead of the caller, on two threads where the machine has two cores,
// and hands them to the caller in their order. For each patch of up to `kept_size` bytes,
// read(i, text) fills `text` on either thread, and take(i, text) gets it on this thread once
// every patch before it has been taken; a larger patch is left to take_large(i), on this thread
// in its turn. What read raises is raised again when its patch's turn comes; what take or
// take_large raises ends it all at once. Memory holds two batches of at most 8 MiB.
void ReadAhead(const std::vector<FoundPatch>& patches, uint64_t kept_size,
               const std::function<void(size_t i, std::string& text)>& read,
               const std::function<void(size_t i, const std::string& text)>& take,
               const std::function<void(size_t i)>& take_large);

// Runs work(i) for every i below `count`, which must not raise, on this thread and a second one
// where the machine has a second core, each taking the next i as it is free.
void OnTwoThreads(size_t count, const std::function<void(size_t i)>& work);

}  // namespace sheaf

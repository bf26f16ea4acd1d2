#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace sheaf {

// The most patches held between their read and their take: read(i) and take(j) never run at
// once for two patches that this many apart.
inline constexpr size_t kReadAheadHeld = 512;

// Reads patches 0 to `count` - 1 a batch ahead of the caller, on two threads where the machine
// has two cores, and hands them to the caller in their order. read(i, text) fills `text` on
// either thread, or returns false for a patch too large to hold, which is then taken from
// where it is. take(i, text) gets a text on this thread once every patch before it has been
// taken, and take_large(i) a patch too large in its turn, also on this thread. What read raises
// is raised again when its patch's turn comes; what take or take_large raises ends it all at
// once. Two batches are held at a time, each of at most 256 patches, and of 8 MiB but for the
// last patch each thread read.
void ReadAhead(size_t count, const std::function<bool(size_t i, std::string& text)>& read,
               const std::function<void(size_t i, const std::string& text)>& take,
               const std::function<void(size_t i)>& take_large);

// Runs work(i) for every i below `count`, which must not raise, on this thread and a second one
// where the machine has a second core, each taking the next i as it is free.
void OnTwoThreads(size_t count, const std::function<void(size_t i)>& work);

}  // namespace sheaf

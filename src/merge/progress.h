#pragma once

#include <cstdint>
#include <functional>

namespace sheaf {

// How far a build or a check has gone: the patches found so far while the tree is walked, then
// those of them done (staged, or read by a check), in merge order.
struct Progress {
  enum class Stage { kFinding, kDoing };
  Stage stage = Stage::kFinding;
  uint64_t found = 0;
  uint64_t done = 0;  // kDoing
};

// Called on the thread that builds, after every patch; what it shows and how often is the caller's.
using ProgressFunction = std::function<void(const Progress&)>;

}  // namespace sheaf

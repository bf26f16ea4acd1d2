#include "base/large_allocator.h"

#ifdef _WIN32
#include "base/windows_api.h"
#else
#include <sys/mman.h>
#endif

#include <cstring>

namespace sheaf {

namespace {
// Growth by copying, where the system cannot move pages: it briefly holds both blocks.
[[maybe_unused]] void* CopiedLarge(void* block, size_t bytes, size_t new_bytes) {
  void* moved = MapLarge(new_bytes);
  std::memcpy(moved, block, bytes);
  UnmapLarge(block, bytes);
  return moved;
}
}  // namespace

#ifdef _WIN32

// Reserved and committed in one call; pages are zero-filled only when first touched, as mmap's.
void* MapLarge(size_t bytes) {
  void* block = ::VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

// MEM_RELEASE frees the whole reservation and wants a size of 0.
void UnmapLarge(void* block, size_t) { ::VirtualFree(block, 0, MEM_RELEASE); }

void* RemapLarge(void* block, size_t bytes, size_t new_bytes) {
  return CopiedLarge(block, bytes, new_bytes);
}

#else

namespace {
// Mapped in whole huge pages: the system lays only such mappings on huge-page boundaries.
constexpr size_t kHugePage = size_t(2) << 20;
size_t MappedSize(size_t bytes) { return (bytes + kHugePage - 1) / kHugePage * kHugePage; }
}  // namespace

void* MapLarge(size_t bytes) {
  void* block = ::mmap(nullptr, MappedSize(bytes), PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (block == MAP_FAILED) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
  // Only a hint: without huge pages the block works the same.
  ::madvise(block, MappedSize(bytes), MADV_HUGEPAGE);
#endif
  return block;
}

void UnmapLarge(void* block, size_t bytes) { ::munmap(block, MappedSize(bytes)); }

void* RemapLarge(void* block, size_t bytes, size_t new_bytes) {
#ifdef MREMAP_MAYMOVE
  void* moved = ::mremap(block, MappedSize(bytes), MappedSize(new_bytes), MREMAP_MAYMOVE);
  if (moved == MAP_FAILED) throw std::bad_alloc();
  return moved;
#else
  return CopiedLarge(block, bytes, new_bytes);
#endif
}

#endif

}  // namespace sheaf

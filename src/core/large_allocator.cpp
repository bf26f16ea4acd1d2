#include "large_allocator.h"

#include <sys/mman.h>

#include <cstring>

namespace sheaf {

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
  // Without mremap, a copy: growth then briefly holds both blocks.
  void* moved = MapLarge(new_bytes);
  std::memcpy(moved, block, bytes);
  UnmapLarge(block, bytes);
  return moved;
#endif
}

}  // namespace sheaf

/*
 * Refuses with std::bad_alloc, and counts, every global allocation whose size reaches the shared
 * limit RefuseFrom; each RefuseLargeAllocations swaps in its limit, keeps the old one and the
 * count at its start, and restores the limit when destroyed, so refusals nest. Other sizes go to
 * malloc; every delete goes to free.
 */
#include "refusing_allocator.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace {

// SIZE_MAX refuses only a request of SIZE_MAX bytes.
std::atomic<std::size_t> RefuseFrom{ SIZE_MAX };  // the smallest size refused
// A running total; refused() subtracts the snapshot taken at construction.
std::atomic<std::size_t> RefusedCount{ 0 };

void* allocate(std::size_t bytes) {
  if (bytes >= RefuseFrom.load(std::memory_order_relaxed)) {
    RefusedCount.fetch_add(1, std::memory_order_relaxed);
    throw std::bad_alloc();
  }
  // Asking for one byte when zero are requested keeps a zero-size new from failing on a null
  // malloc result.
  if (void* p = std::malloc(bytes != 0 ? bytes : 1))
    return p;
  throw std::bad_alloc();
}

}  // namespace

// exchange installs the new limit and returns the old one in one step.
RefuseLargeAllocations::RefuseLargeAllocations(std::size_t bytes)
    : previousLimit(RefuseFrom.exchange(bytes, std::memory_order_relaxed)),
      refusedBefore(RefusedCount.load(std::memory_order_relaxed)) {}

RefuseLargeAllocations::~RefuseLargeAllocations() { RefuseFrom.store(previousLimit, std::memory_order_relaxed); }

std::size_t RefuseLargeAllocations::refused() const {
  return RefusedCount.load(std::memory_order_relaxed) - refusedBefore;
}

// Every form of new and delete that deals in plain (not over-aligned) memory
// is replaced, so that no block passes between this allocator and another.
void* operator new(std::size_t bytes) { return allocate(bytes); }
void* operator new[](std::size_t bytes) { return allocate(bytes); }
// The nothrow forms turn a refusal into nullptr.
void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept {
  try {
    return allocate(bytes);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t bytes, const std::nothrow_t& tag) noexcept { return operator new(bytes, tag); }
// Every delete frees with free, matching the malloc in allocate.
void  operator delete(void* p) noexcept { std::free(p); }
void  operator delete[](void* p) noexcept { std::free(p); }
void  operator delete(void* p, std::size_t) noexcept { std::free(p); }
void  operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void  operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void  operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

#pragma once

// A replacement for the global operator new that refuses, while a
// RefuseLargeAllocations lives, every allocation of at least a given size,
// on every thread, with std::bad_alloc: as an address-space limit would, but
// only for what a test means to fail. A test makes its long input before the
// refusal starts, so what fails is the engine's own copy of it. Smaller
// allocations go on as usual. The test programs that link
// refusing_allocator.cpp have it; outside a refusal it only passes through.

#include <cstddef>

class RefuseLargeAllocations {
public:
  explicit RefuseLargeAllocations(std::size_t bytes);
  ~RefuseLargeAllocations();
  RefuseLargeAllocations(const RefuseLargeAllocations&)            = delete;
  RefuseLargeAllocations& operator=(const RefuseLargeAllocations&) = delete;

  // The allocations refused since this refusal began.
  std::size_t refused() const;

private:
  std::size_t previousLimit;
  std::size_t refusedBefore;
};

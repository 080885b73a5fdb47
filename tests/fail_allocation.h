#pragma once

#include <cstddef>

namespace gerador::testing_support {

// While alive, every operator new of at least `bytes` bytes throws std::bad_alloc, as when memory
// runs out; smaller allocations still succeed.
class FailAllocationsFrom {
 public:
  explicit FailAllocationsFrom(std::size_t bytes);
  ~FailAllocationsFrom();
  FailAllocationsFrom(const FailAllocationsFrom&) = delete;
  FailAllocationsFrom& operator=(const FailAllocationsFrom&) = delete;
};

}  // namespace gerador::testing_support

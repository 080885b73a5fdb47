#include "fail_allocation.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace {
std::atomic<std::size_t> gFailFrom{SIZE_MAX};
}

namespace gerador::testing_support {
FailAllocationsFrom::FailAllocationsFrom(std::size_t bytes) {
  gFailFrom = bytes;
}
FailAllocationsFrom::~FailAllocationsFrom() {
  gFailFrom = SIZE_MAX;
}
}  // namespace gerador::testing_support

// Replacement allocation functions. GCC takes free() on memory from this operator new for a
// mismatch once both are inlined together; they are the matching pair here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  if (size >= gFailFrom) throw std::bad_alloc();
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
// The nothrow form too (std::stable_sort's buffer): the sanitizer's own would be freed here.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  if (size >= gFailFrom) return nullptr;
  return std::malloc(size == 0 ? 1 : size);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}
#pragma GCC diagnostic pop

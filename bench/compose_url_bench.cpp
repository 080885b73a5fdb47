// ComposeURL per layout against a plain copy of the same bytes into a buffer allocated once, with
// the heap allocations each address costs.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "url/compose_url.h"

namespace {
std::size_t gAllocations = 0;
}

// Replacement allocation functions. GCC takes free() on memory from this operator new for a
// mismatch once both are inlined together; they are the matching pair here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  ++gAllocations;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
#pragma GCC diagnostic pop

namespace gerador {
namespace {

// What an installer types: a LAN address, the default port, a typical user and password.
TURLFields RealisticFields(std::int32_t fabricante) {
  TURLFields f;
  f.FabricanteIndex = fabricante;
  f.IP = "192.168.100.218";
  f.Porta = "554";
  f.Usuario = "admin";
  f.Senha = "Cftv@2024";
  f.Canal = "12";
  f.StreamIndex = 1;
  return f;
}

// The pieces of the address as plain views, for the baseline to copy.
std::vector<std::string_view> Pieces(const TURLFields& f) {
  const URLLayout& layout = *LayoutFor(f.FabricanteIndex);
  std::vector<std::string_view> out;
  const std::string_view token = StreamTokenFor(layout, f.StreamIndex);
  for (const URLPiece& piece : layout.pieces) out.push_back(PieceText(piece, f, token));
  return out;
}

void BM_ComposeURL(benchmark::State& state) {
  const TURLFields fields = RealisticFields(static_cast<std::int32_t>(state.range(0)));
  std::size_t bytes = 0;
  const std::size_t before = gAllocations;
  for (auto _ : state) {
    auto address = ComposeURL(fields);
    benchmark::DoNotOptimize(address);
    bytes += address->size();
  }
  state.counters["allocs_per_address"] = benchmark::Counter(
      static_cast<double>(gAllocations - before), benchmark::Counter::kAvgIterations);
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
  state.SetLabel(std::string("layout ") + LayoutFor(fields.FabricanteIndex)->name);
}

void BM_CopyBaseline(benchmark::State& state) {
  const TURLFields fields = RealisticFields(static_cast<std::int32_t>(state.range(0)));
  const std::vector<std::string_view> pieces = Pieces(fields);
  std::vector<char> buffer(4096);  // allocated once, outside the loop
  std::size_t bytes = 0;
  const std::size_t before = gAllocations;
  for (auto _ : state) {
    char* out = buffer.data();
    for (std::string_view p : pieces) {
      std::memcpy(out, p.data(), p.size());
      out += p.size();
    }
    benchmark::DoNotOptimize(buffer.data());
    benchmark::ClobberMemory();
    bytes += static_cast<std::size_t>(out - buffer.data());
  }
  state.counters["allocs_per_address"] = benchmark::Counter(
      static_cast<double>(gAllocations - before), benchmark::Counter::kAvgIterations);
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
  state.SetLabel(std::string("layout ") + LayoutFor(fields.FabricanteIndex)->name);
}

// One entry of each layout: A (Giga Security), B, C, D, E.
BENCHMARK(BM_ComposeURL)->Arg(0)->Arg(1)->Arg(2)->Arg(4)->Arg(5);
BENCHMARK(BM_CopyBaseline)->Arg(0)->Arg(1)->Arg(2)->Arg(4)->Arg(5);

}  // namespace
}  // namespace gerador

BENCHMARK_MAIN();

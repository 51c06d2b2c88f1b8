// The memory a decoded tree holds, against its input: the hostile shapes of the decoder's largest
// input, whose nodes are as small as nodes come. The goal: at most 20 times the input
// ("bytesPerInputByte"). The heap is counted by this program's own operator new.

#include "KORVANE_PELLIX/asn1/ASN1DERDecoder.h"
#include "benchmarks/KORVANE_PELLIX/asn1/HostileShapes.h"

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<long long> liveBytes{0};

}  // namespace

// This program's own allocation functions, the pair freeing what the other makes.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  void* block = std::malloc(size == 0 ? 1 : size);
  if (!block) throw std::bad_alloc();
  liveBytes += static_cast<long long>(malloc_usable_size(block));
  return block;
}

void operator delete(void* block) noexcept {
  if (!block) return;
  liveBytes -= static_cast<long long>(malloc_usable_size(block));
  std::free(block);
}

void operator delete(void* block, std::size_t) noexcept { operator delete(block); }
#pragma GCC diagnostic pop

namespace {

using namespace hostile;

// What the decoded tree holds, per byte of input; "nodes" as the decoder made them.
void measure(benchmark::State& state, const Data& input) {
  double perByte = 0;
  int64_t nodes = 0;
  for (auto _ : state) {
    const long long before = liveBytes.load();
    auto decoded = ASN1DERDecoder::decode(input);
    perByte = static_cast<double>(liveBytes.load() - before) / static_cast<double>(input.size());
    nodes = 0;
    for (const auto& top : decoded) nodes += top->subCount();
    benchmark::DoNotOptimize(decoded);
  }
  state.counters["bytesPerInputByte"] = perByte;
  state.counters["inputKiB"] = static_cast<double>(input.size()) / 1024;
  state.counters["topChildren"] = static_cast<double>(nodes);
}

constexpr size_t kCap = ASN1DERDecoder::maximumInputLength - 64;

void BM_TreeMemoryWide(benchmark::State& state) { measure(state, wideTree(kCap)); }
void BM_TreeMemoryDeep(benchmark::State& state) { measure(state, deepTree(kCap)); }
void BM_TreeMemoryDeepOctetStrings(benchmark::State& state) { measure(state, deepOctetStrings(kCap)); }

BENCHMARK(BM_TreeMemoryWide)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TreeMemoryDeep)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TreeMemoryDeepOctetStrings)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

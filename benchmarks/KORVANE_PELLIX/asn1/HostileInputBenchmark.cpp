// Hostile inputs of each shape at two sizes, up to the decoder's cap: a cost that grows linearly
// shows as the same bytes per second at both sizes (and as O(N) in the fitted complexity).
#include "KORVANE_PELLIX/asn1/ASN1DERDecoder.h"
#include "KORVANE_PELLIX/asn1/X509Certificate.h"
#include "benchmarks/KORVANE_PELLIX/asn1/HostileShapes.h"
#include "tests/KORVANE_PELLIX/asn1/DER.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using der::tlv;
using namespace hostile;

// Room for the outer headers below the cap.
size_t contentSize(const benchmark::State& state) { return static_cast<size_t>(state.range(0)) - 64; }

// A certificate whose subject names a new attribute type in every RDN.
Data manyAttributeTypes(size_t size) {
  Data rdns;
  // Each RDN takes 13 bytes, within the 16 checked for, and the 200 leaves room for the other
  // fields. The subtraction is unsigned, so size must be at least 200.
  for (int i = 0; rdns.size() + 16 <= size - 200; ++i) {
    Data oid{0x2A};
    // The number is spread over three base-128 digits, the first two with the continuation bit: i
    // = 300 gives 80 82 2C. Two digits would repeat after 16,384 types, and the 256 KiB input
    // already holds 20,144.
    for (int shift = 14; shift > 0; shift -= 7) oid.push_back(static_cast<uint8_t>(0x80 | ((i >> shift) & 0x7F)));
    oid.push_back(static_cast<uint8_t>(i & 0x7F));
    Data attribute = tlv(0x06, oid);
    append(attribute, tlv(0x0C, {'v'}));
    append(rdns, tlv(0x31, tlv(0x30, attribute)));
  }
  Data tbs = tlv(0xA0, tlv(0x02, {0x02}));
  append(tbs, tlv(0x02, {0x01}));
  append(tbs, tlv(0x30, tlv(0x06, {0x2A, 0x86, 0x48, 0xCE, 0x3D, 0x04, 0x03, 0x02})));
  append(tbs, tlv(0x30, tlv(0x31, tlv(0x30, Data{0x06, 0x03, 0x55, 0x04, 0x03, 0x0C, 0x01, 'I'}))));
  Data validity = tlv(0x17, {'2', '0', '0', '1', '0', '1', '1', '2', '0', '0', '0', '0', 'Z'});
  append(validity, validity);
  append(tbs, tlv(0x30, validity));
  append(tbs, tlv(0x30, rdns));
  Data certificate = tlv(0x30, tbs);
  // Repeats the algorithm named inside the signed part, as X.509 requires the two to agree.
  append(certificate, tlv(0x30, tlv(0x06, {0x2A, 0x86, 0x48, 0xCE, 0x3D, 0x04, 0x03, 0x02})));
  // The leading zero says that no bits of the last byte are unused.
  append(certificate, tlv(0x03, {0x00, 0x01}));
  return tlv(0x30, certificate);
}

// The input is built by the caller before the loop, so only work is timed. N is the real length of
// the input, which may fall short of the size asked for.
void run(benchmark::State& state, const Data& input, void (*work)(const Data&)) {
  for (auto _ : state) work(input);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * input.size()));
  state.SetComplexityN(static_cast<int64_t>(input.size()));
}

void decodeAndPrint(const Data& input) {
  const auto nodes = ASN1DERDecoder::decode(input);
  // Needs at least one top-level node; the tree shapes each give one outer SEQUENCE.
  benchmark::DoNotOptimize(nodes.front()->description());
}

void BM_HostileLongArc(benchmark::State& state) {
  run(state, longArc(contentSize(state)),
      [](const Data& input) { benchmark::DoNotOptimize(ASN1DERDecoder::decode(input)); });
}

// At 256 KiB this is 131,040 NULLs of two bytes each under one parent.
void BM_HostileWideTree(benchmark::State& state) { run(state, wideTree(contentSize(state)), decodeAndPrint); }

void BM_HostileDeepTree(benchmark::State& state) { run(state, deepTree(contentSize(state)), decodeAndPrint); }

void BM_HostileDeepOctetStrings(benchmark::State& state) {
  run(state, deepOctetStrings(contentSize(state)), decodeAndPrint);
}

void BM_HostileManyAttributeTypes(benchmark::State& state) {
  // Comparing each type with all the earlier ones would take about 203 million steps at 256 KiB,
  // so a quadratic lookup would stand out.
  run(state, manyAttributeTypes(contentSize(state)), [](const Data& input) {
    const auto certificate = X509Certificate::fromDER(input);
    benchmark::DoNotOptimize(certificate.subjectAttributeOIDs());
    benchmark::DoNotOptimize(certificate.subjectName());
  });
}

// The linear fit is made over both sizes; growth that is not linear shows as a larger RMS error.
#define HOSTILE(name)                           \
  BENCHMARK(name)                               \
      ->Arg(256 << 10)                          \
      ->Arg(ASN1DERDecoder::maximumInputLength) \
      ->Complexity(benchmark::oN)               \
      ->Unit(benchmark::kMillisecond)

HOSTILE(BM_HostileLongArc);
HOSTILE(BM_HostileWideTree);
HOSTILE(BM_HostileDeepTree);
HOSTILE(BM_HostileDeepOctetStrings);
HOSTILE(BM_HostileManyAttributeTypes);

}  // namespace

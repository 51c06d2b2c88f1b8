#!/usr/bin/env bash
# Builds the ASN.1 libFuzzer target with clang (ASan, UBSan, libFuzzer) in its own folder and runs
# it from the seed corpus. Usage: scripts/fuzz.sh [SECONDS [BUILD_DIR]]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
build=${2:-$root/build-fuzz}
flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer -g -O1"

mkdir -p "$build"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
  -DKP_FUZZ=ON -DKP_ASSERTIONS=ON -DKP_TESTS=OFF -DKP_BENCHMARKS=OFF > "$build/configure.log" 2>&1 ||
  { cat "$build/configure.log"; exit 1; }
cmake --build "$build" -j "$(nproc)" --target korvane_pellix_asn1_fuzz

# New inputs go to a working folder; the checked-in seeds stay as they are.
work="$build/corpus"
mkdir -p "$work"
export ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1
"$build/fuzz/korvane_pellix_asn1_fuzz" -max_total_time="$seconds" -max_len=8192 -timeout=10 \
  -rss_limit_mb=2048 -print_final_stats=1 "$work" "$root/fuzz/corpus"

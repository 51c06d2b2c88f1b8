#!/usr/bin/env bash
# Configures and builds. Usage: scripts/build.sh BUILD_DIR [extra cmake args...]
# KP_JOBS=N builds with N jobs (default: one per core).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
shift || true
bash "$root/scripts/deps.sh"
werror=OFF
[ "${CI:-}" = "true" ] && werror=ON
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKP_WERROR=$werror "$@" >/dev/null
cmake --build "$build" -j "${KP_JOBS:-$(nproc)}"

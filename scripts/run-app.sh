#!/usr/bin/env bash
# Builds the application and starts it beside the local stand-in of the signing service.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build
bash "$root/scripts/build.sh" "$build"

service_dir=$build/demo-service
mkdir -p "$service_dir"
"$build/service/korvane-pellix-service" --data-dir "$service_dir" > "$service_dir/service.log" 2>&1 &
service_pid=$!
trap 'kill "$service_pid" 2>/dev/null; wait "$service_pid" 2>/dev/null || true' EXIT
for _ in $(seq 50); do
  grep -q "^service:" "$service_dir/service.log" 2>/dev/null && break
  kill -0 "$service_pid" 2>/dev/null || { cat "$service_dir/service.log"; exit 1; }
  sleep 0.1
done
head -1 "$service_dir/service.log"

# The service pushes to the device through its control port.
"$build/KORVANE_PELLIX/KORVANE_PELLIX" --service-dir "$service_dir" --push-channel http://127.0.0.1:8444/pushes "$@"

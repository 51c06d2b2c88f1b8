#!/usr/bin/env bash
# Plays the demo's roads headless, as a person reads the screens, against a fresh demo service on
# free ports, and leaves each step's screenshot in the output folder, one folder per road.
#
#   scripts/demo/roads.sh [OUT]      (OUT: build/demo-roads)
#
# The phone is new: activation.script activates it for the road's owner (the code the service
# sends is read from its outbox by the `code` step); then the service is asked for a signing
# request and approval.script finds it in the inbox and approves it with the PIN. Each of the
# other roads starts on a phone of its own, seeded for the demo owner as scripts/run-app.sh seeds
# it (demo.owner, Demo-Passw0rd, PIN 135790): credentials, a credential added by an activation
# code, SIM reload and binding, PIN and password, log out and history, support report, inbox.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${KP_BUILD:-$root/build}
out=${1:-$build/demo-roads}
owner=road.owner
password=Road-Passw0rd

rm -rf "$out"
mkdir -p "$out/service"
"$build/service/korvane-pellix-service" --data-dir "$out/service" --port 0 --control-port 0 > "$out/service.log" 2>&1 &
service_pid=$!
trap 'kill "$service_pid" 2>/dev/null; wait "$service_pid" 2>/dev/null || true' EXIT
for _ in $(seq 100); do
  grep -q "^service:" "$out/service.log" 2>/dev/null && break
  kill -0 "$service_pid" 2>/dev/null || { cat "$out/service.log"; exit 1; }
  sleep 0.1
done
control=$(sed -n 's/.*(control \(http:[^)]*\)).*/\1/p' "$out/service.log" | head -1)
[ -n "$control" ] || { cat "$out/service.log"; exit 1; }
curl -fsS -X POST "$control/owners" \
  -d "{\"username\": \"$owner\", \"password\": \"$password\", \"ownerInfo\": {\"fullName\": \"Road Owner\"}}" > /dev/null

app() {
  "$build/KORVANE_PELLIX/KORVANE_PELLIX" --data-dir "$out/phone" --service-dir "$out/service" --control "$control" \
    --push-channel "$control/pushes" --headless --scale 2 "$@"
}
app --script "$root/scripts/demo/activation.script" --out "$out/activation"
curl -fsS -X POST "$control/requests" \
  -d "{\"owner\": \"$owner\", \"type\": \"SIGN\", \"push\": false, \"details\": {\"messageCaption\": \"Sign the lease\", \"message\": \"Flat 4, 12 Tran Hung Dao\"}}" > /dev/null
app --script "$root/scripts/demo/approval.script" --out "$out/approval"
# Registration on fresh phones: the chip roads of a card and a passport to their chip data, a
# new card holder registered to the end, and the photo road of a card without chip to the final
# form.
for road in registration-card registration-passport registration-new-card registration-photo; do
  "$build/KORVANE_PELLIX/KORVANE_PELLIX" --data-dir "$out/$road-phone" --service-dir "$out/service" \
    --control "$control" --headless --scale 2 --script "$root/scripts/demo/$road.script" --out "$out/$road"
done
for road in credentials add-credential sim-reload sim-bind pin-password logout-history support inbox; do
  "$build/KORVANE_PELLIX/KORVANE_PELLIX" --data-dir "$out/$road-phone" --service-dir "$out/service" --seed-demo \
    --control "$control" --demo-user demo.owner --demo-password Demo-Passw0rd --demo-pin 135790 --demo-language en \
    > /dev/null
  if [ "$road" = add-credential ]; then
    curl -fsS -X POST "$control/credentials/code" \
      -d '{"owner": "demo.owner", "subject": "CN=Nguyen Van An,OU=Personal two years,C=VN"}' > /dev/null
  fi
  "$build/KORVANE_PELLIX/KORVANE_PELLIX" --data-dir "$out/$road-phone" --service-dir "$out/service" \
    --control "$control" --push-channel "$control/pushes" --headless --scale 2 \
    --script "$root/scripts/demo/$road.script" --out "$out/$road"
done
echo "screenshots in $out/<road>"

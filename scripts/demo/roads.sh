#!/usr/bin/env bash
# Plays the demo's roads headless, as a person reads the screens, each against a fresh demo service
# on free ports, and leaves each step's screenshot in the output folder, one folder per road.
#
#   scripts/demo/roads.sh [OUT]      (OUT: build/demo-roads)
#
# The first phone is new: activation.script activates it for the road's owner (the code the
# service sends is read from its outbox by the `code` step); then the service is asked for a
# signing request and approval.script finds it in the inbox and approves it with the PIN; new
# phones walk the chip road of a card to its chip data, register a new card holder and a known
# passport holder and activate the phone as each, and register a new owner on the photo road with
# a card and with a passport and activate the phone as each. Each of the other roads
# starts on a phone seeded for the demo owner as scripts/run-app.sh seeds it (demo.owner,
# Demo-Passw0rd, PIN 135790): credentials, a credential added by an activation code, a renewal
# answered with an order to pay, an order paid through the payment gateway, SIM reload and binding,
# PIN and password, a forgotten password reset with the code the service sends, log out and
# history, support report, inbox.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${KP_BUILD:-$root/build}
out=${1:-$build/demo-roads}
app=$build/KORVANE_PELLIX/KORVANE_PELLIX
owner=road.owner
password=Road-Passw0rd

rm -rf "$out"
service_pid=
trap 'if [ -n "$service_pid" ]; then kill "$service_pid" 2>/dev/null; wait "$service_pid" 2>/dev/null || true; fi' EXIT

# A fresh service in $out/$1-service; sets $control and $service_dir.
start_service() {
  if [ -n "$service_pid" ]; then kill "$service_pid" 2>/dev/null; wait "$service_pid" 2>/dev/null || true; fi
  service_dir=$out/$1-service
  mkdir -p "$service_dir"
  "$build/service/korvane-pellix-service" --data-dir "$service_dir" --port 0 --control-port 0 \
    > "$service_dir/service.log" 2>&1 &
  service_pid=$!
  for _ in $(seq 100); do
    grep -q "^service:" "$service_dir/service.log" 2>/dev/null && break
    kill -0 "$service_pid" 2>/dev/null || { cat "$service_dir/service.log"; exit 1; }
    sleep 0.1
  done
  control=$(sed -n 's/.*(control \(http:[^)]*\)).*/\1/p' "$service_dir/service.log" | head -1)
  [ -n "$control" ] || { cat "$service_dir/service.log"; exit 1; }
}

# Plays road $1 on the phone in $out/$2-phone.
play() {
  "$app" --data-dir "$out/$2-phone" --service-dir "$service_dir" --control "$control" \
    --push-channel "$control/pushes" --headless --scale 2 --script "$root/scripts/demo/$1.script" --out "$out/$1"
}

start_service activation
curl -fsS -X POST "$control/owners" \
  -d "{\"username\": \"$owner\", \"password\": \"$password\", \"ownerInfo\": {\"fullName\": \"Road Owner\"}}" > /dev/null
play activation activation
curl -fsS -X POST "$control/requests" \
  -d "{\"owner\": \"$owner\", \"type\": \"SIGN\", \"push\": false, \"details\": {\"messageCaption\": \"Sign the lease\", \"message\": \"Flat 4, 12 Tran Hung Dao\"}}" > /dev/null
play approval activation
# Registration on fresh phones, each against a fresh service (the roads register the same
# holder): the chip road of a card to its chip data, a new card holder and a known passport
# holder registered to the end and the phone activated as them, and the photo roads of a card and
# a passport without chip, each a new owner registered to the end and the phone activated as them.
for road in registration-card registration-passport registration-new-card registration-photo registration-photo-passport; do
  start_service "$road"
  "$app" --data-dir "$out/$road-phone" --service-dir "$service_dir" --control "$control" --headless --scale 2 \
    --script "$root/scripts/demo/$road.script" --out "$out/$road"
done

for road in credentials add-credential renewal payment sim-reload sim-bind pin-password password-reset logout-history support inbox; do
  start_service "$road"
  "$app" --data-dir "$out/$road-phone" --service-dir "$service_dir" --seed-demo --control "$control" \
    --demo-user demo.owner --demo-password Demo-Passw0rd --demo-pin 135790 --demo-language en > /dev/null
  case $road in
    add-credential)
      curl -fsS -X POST "$control/credentials/code" \
        -d '{"owner": "demo.owner", "subject": "CN=Nguyen Van An,OU=Personal two years,C=VN"}' > /dev/null ;;
    renewal) curl -fsS -X POST "$control/renewals" -d '{"credentialID": 1}' > /dev/null ;;
    payment)
      curl -fsS -X POST "$control/orders" -d '{"owner": "demo.owner", "order": {"certificate": {"subjectDN":
        "CN=Nguyễn Văn An,OU=Personal two years,C=VN", "issuerDN":
        "CN=Stand-in Signing CA,O=KORVANE_PELLIX service stand-in,C=VN"}}}' > /dev/null ;;
  esac
  play "$road" "$road"
done
echo "screenshots in $out/<road>"

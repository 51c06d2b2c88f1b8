#!/usr/bin/env bash
# Builds the application and starts it beside the local stand-in of the signing service.
#
#   scripts/run-app.sh            the demo owner's phone: activated at the first run, then kept
#   scripts/run-app.sh --fresh    a phone never activated: the start screen
#
# Other arguments go to the application (for instance --headless --script FILE --out DIR).
# The demo owner's user name, password and PIN are these settings; change them here or in the
# environment before the first run (or with --fresh, which forgets the phone's state). The phone
# speaks the machine's language (Vietnamese for a vi_* locale, else English) unless
# KP_DEMO_LANGUAGE says "en" or "vi".
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build
demo_user=${KP_DEMO_USER:-demo.owner}
demo_password=${KP_DEMO_PASSWORD:-Demo-Passw0rd}
demo_pin=${KP_DEMO_PIN:-135790}
demo_language=${KP_DEMO_LANGUAGE:-}

fresh=false
arguments=()
for argument in "$@"; do
  if [ "$argument" = "--fresh" ]; then fresh=true; else arguments+=("$argument"); fi
done

bash "$root/scripts/build.sh" "$build"

service_dir=$build/demo-service
app_dir=$build/demo-app
control=http://127.0.0.1:8444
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

app=$build/KORVANE_PELLIX/KORVANE_PELLIX
if $fresh; then
  rm -rf "$app_dir"
elif [ ! -d "$app_dir" ]; then
  # The phone's first run activates it for the demo owner, with the application's own code.
  language=()
  if [ -n "$demo_language" ]; then language=(--demo-language "$demo_language"); fi
  if ! "$app" --data-dir "$app_dir" --service-dir "$service_dir" --seed-demo --control "$control" \
      --demo-user "$demo_user" --demo-password "$demo_password" --demo-pin "$demo_pin" "${language[@]}"; then
    echo "The demo phone could not be activated; the application starts unactivated."
  fi
fi

# The service pushes to the phone through its control port.
"$app" --data-dir "$app_dir" --service-dir "$service_dir" --push-channel "$control/pushes" "${arguments[@]}"

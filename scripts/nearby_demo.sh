#!/usr/bin/env bash
# Nearby Send between two windows on one machine: Ann's "Laptop" and her
# "Desktop", each a session of its own (HOME, runtime folder, Inbox
# workspace) with its own nearby-transfer runtime, both certified by one
# signed identity projection. Everything lives in one temporary folder that
# goes when the windows close.
# Usage: scripts/nearby_demo.sh BIN_DIR
set -euo pipefail
BIN="$1"
demo="$(mktemp -d "${TMPDIR:-/tmp}/vesk-nearby-demo-XXXXXX")"
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    rm -rf "$demo"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

mkdir -p "$demo/announce"
laptop_seed="$(openssl rand -hex 32)"
desktop_seed="$(openssl rand -hex 32)"
now_ns="$(date +%s%N)"
cat >"$demo/description.json" <<JSON
{"humans": [{"display_name": "Ann", "devices": [
  {"label": "Laptop", "seed": "$laptop_seed", "capabilities": ["host"], "issued_at_ns": $now_ns},
  {"label": "Desktop", "seed": "$desktop_seed", "capabilities": ["host"], "issued_at_ns": $now_ns}]}]}
JSON
"$BIN/vesk-identity-mint" projection <"$demo/description.json" >"$demo/trusted-identities.json"

# session NAME SEED: a HOME with an Inbox workspace and a few files, the
# runtime's configuration, and the runtime itself.
session() {
    local name="$1" seed="$2" home="$demo/$1"
    mkdir -p "$home/Inbox" "$home/Documents" "$home/run" "$home/.config/vesk-nearby"
    chmod 700 "$home/run"
    printf 'Notes from the %s.\n' "$name" >"$home/Documents/notes-from-$name.txt"
    mkdir -p "$home/Documents/Photos from $name"
    head -c 200000 /dev/urandom >"$home/Documents/Photos from $name/holiday.raw"
    cat >"$home/.config/vesk-nearby/runtime.json" <<JSON
{"device_seed": "$seed", "announce_dir": "$demo/announce", "workspace_roots": ["$home/Inbox"],
 "trusted_identities": "$demo/trusted-identities.json"}
JSON
    HOME="$home" XDG_RUNTIME_DIR="$home/run" XDG_CONFIG_HOME="$home/.config" \
        XDG_STATE_HOME="$home/.local/state" XDG_DATA_HOME="$home/.local/share" \
        "$BIN/vesk-nearby-runtime" >"$home/runtime.out" 2>"$home/runtime.err" &
    pids+=($!)
    for _ in $(seq 200); do
        grep -qx ready "$home/runtime.out" 2>/dev/null && return 0
        sleep 0.1
    done
    echo "The $name's nearby runtime did not start:" >&2
    cat "$home/runtime.err" >&2
    exit 1
}

window() {
    local name="$1" home="$demo/$1"
    HOME="$home" VESK_UI_HOME="$home" XDG_RUNTIME_DIR="$home/run" XDG_CONFIG_HOME="$home/.config" \
        XDG_STATE_HOME="$home/.local/state" XDG_DATA_HOME="$home/.local/share" \
        VESK_WORKSPACE_ROOTS="$home/Inbox" VESK_TRUSTED_IDENTITIES="$demo/trusted-identities.json" \
        "$BIN/file-explorer" "$home/Documents" &
    pids+=($!)
}

session Laptop "$laptop_seed"
session Desktop "$desktop_seed"
cat <<MSG
Nearby demo in $demo:
  two windows, Ann's Laptop and Ann's Desktop. Right-click a file or folder in
  one of them, choose "Send to Nearby Device…" and the other device; the other
  window asks before it saves anything into its Inbox.
  Runtime logs: $demo/Laptop/runtime.err, $demo/Desktop/runtime.err
Close both windows to end the demo.
MSG
window Laptop
window Desktop
# The runtimes go when both windows are closed.
wait "${pids[-1]}" "${pids[-2]}" 2>/dev/null || true

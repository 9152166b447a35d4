#!/usr/bin/env bash
# The remote demo (scripts/run --remote-demo): Apache with WebDAV on
# 127.0.0.1 behind a certificate authority made for the run, an account for
# it in a throwaway accounts folder (made with vesk-accounts, the secret
# piped in), then the program driven through its automation door: the
# account's details, a browse of its root, a PNG of each. With a display
# the window stays open afterwards; the servers stop when it closes.
# Usage: remote_demo.sh BIN_DIR
set -euo pipefail
BIN="$1"
demo="$(mktemp -d "${TMPDIR:-/tmp}/vesk-remote-demo-XXXXXX")"
chmod 0700 "$demo"
server_pid=""
program_pid=""
cleanup() {
    for pid in "$program_pid" "$server_pid"; do
        [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
    done
    rm -rf "$demo"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# The server keeps running while its standard input stays open.
mkfifo "$demo/keep"
"$BIN/dav-demo-server" "$demo" <"$demo/keep" >"$demo/server.out" 2>&1 &
server_pid=$!
exec 3>"$demo/keep"
for _ in $(seq 300); do
    [ -f "$demo/server.txt" ] && break
    kill -0 "$server_pid" 2>/dev/null || { echo "The WebDAV server did not start:" >&2; cat "$demo/server.out" >&2; exit 1; }
    sleep 0.1
done
[ -f "$demo/server.txt" ] || { echo "The WebDAV server did not get ready." >&2; exit 1; }
value() { sed -n "s/^$1=//p" "$demo/server.txt"; }
url="$(value url)"

export VESK_ACCOUNTS_DIR="$demo/accounts" SSL_CERT_FILE="$(value ca)" NO_PROXY="127.0.0.1" no_proxy="127.0.0.1"
"$BIN/vesk-accounts" add demo webdav --label "Demo cloud" --set "server_url=$url" --set "username=$(value user)"
# printf is the shell's own: the secret goes through a pipe, never an argument.
printf '%s' "$(value secret)" | "$BIN/vesk-accounts" set-secret demo
"$BIN/vesk-accounts" list

headless=0
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    headless=1
    export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
fi
out="${REMOTE_DEMO_OUT:-$PWD}"
mkdir -p "$out"
export VESK_UI_AUTOMATION="$demo/door.sock"
"$BIN/file-explorer" "$demo" &
program_pid=$!
python3 - "$VESK_UI_AUTOMATION" "$out" <<'PY'
import json, socket, sys, time
path, out = sys.argv[1], sys.argv[2]
for _ in range(300):
    try:
        door = socket.socket(socket.AF_UNIX); door.connect(path); break
    except OSError:
        time.sleep(0.1)
else:
    sys.exit("The program's automation door did not open.")
stream = door.makefile("rw")
def ask(**req):
    stream.write(json.dumps(req) + "\n"); stream.flush()
    return json.loads(stream.readline())
account = "files.remote-account:" + "demo".encode().hex()
print("details:", ask(op="invoke", action="files.remote-account", **{"class": 2}, resource=account,
                      payload=["details", "demo"]))
print(ask(op="render", path=out + "/remote-demo-details.png"))
ask(op="key", key="Escape")
started = ask(op="start", action="files.remote-dav", **{"class": 1}, resource=account, payload=["browse", "demo"])
print("browse:", started)
ask(op="wait_idle", timeout_ms=20000)
if started.get("ok") and isinstance(started.get("result"), dict):
    print("completion:", ask(op="completion", operation=started["result"].get("id")))
print(ask(op="render", path=out + "/remote-demo-listing.png"))
PY
if [ "$headless" = 1 ]; then
    echo "No display: the pictures are in $out."
else
    echo "The window shows the listing; close it to stop the demo server."
    wait "$program_pid" || true
    program_pid=""
fi

#!/usr/bin/env bash
# Runs a test program against a real but private keyring: a session bus of its own (dbus-run-session) with a GNOME
# keyring daemon unlocked by a throwaway password, all inside a temporary HOME that is removed afterwards, so the
# user's own keyring is never reached.
#
#   run-with-keyring.sh <program> [arguments...]
#
# Exits with the program's status; the daemon and the bus end with it. VELTRANE_KEYRING_DAEMON=0 gives the program
# the private bus and HOME without any keyring daemon.
set -euo pipefail

if [[ "${VELTRANE_KEYRING_SESSION:-}" != 1 ]]; then
    home="$(mktemp -d "${TMPDIR:-/tmp}/veltrane-keyring-XXXXXX")"
    trap 'rm -rf "$home"' EXIT
    mkdir -m 700 "$home/run"
    status=0
    HOME="$home" XDG_DATA_HOME="$home/.local/share" XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache" \
        XDG_RUNTIME_DIR="$home/run" VELTRANE_KEYRING_SESSION=1 \
        dbus-run-session -- "$0" "$@" || status=$?
    exit "$status"
fi

if [[ "${VELTRANE_KEYRING_DAEMON:-1}" == 0 ]]; then
    exec "$@"
fi

# Inside the private session: the daemon reads the login keyring's password from its standard input. Its chatter
# goes to a log that is shown only when something failed.
log="$HOME/keyring-daemon.log"
printf '%s' "veltrane-test-keyring" | gnome-keyring-daemon --foreground --unlock --components=secrets >"$log" 2>&1 &
daemon=$!
finish() {
    local status=$?
    kill "$daemon" 2>/dev/null || true
    wait "$daemon" 2>/dev/null || true
    if [[ $status -ne 0 ]]; then
        echo "run-with-keyring: keyring daemon log:" >&2
        tail -n 40 "$log" >&2
    fi
    exit "$status"
}
trap finish EXIT
if ! gdbus wait --session --timeout 30 org.freedesktop.secrets; then
    echo "run-with-keyring: the Secret Service did not appear on the private session bus" >&2
    exit 1
fi
"$@"

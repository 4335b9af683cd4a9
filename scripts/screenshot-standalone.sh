#!/usr/bin/env bash
# Starts the real standalone program against the fake service on a private virtual display (with a private keyring,
# a temporary HOME and a dummy JACK server), clicks through it as a user would and saves PNG screenshots of the main
# view and of the menus and dialogs it opens.
#
#   scripts/screenshot-standalone.sh [output folder]      (default build/screenshots)
#
# Needs a build (scripts/build.sh or the test command) and xdotool, Xvfb, ImageMagick's import, jackd2.
# The pointer positions below are the editor's design coordinates (1520 x 800), taken from its layout tables; the
# program opens at exactly that size on this 1920 x 1080 screen.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${VELTRANE_BUILD_DIR:-$root/build}"
out="${1:-$build/screenshots}"
program="$build/Veltrane_artefacts/Release/Standalone/Veltrane"
fake="$build/tests/fake_service"

if [[ "${VELTRANE_KEYRING_SESSION:-}" != 1 ]]; then
    for tool in xdotool Xvfb import jackd; do
        command -v "$tool" >/dev/null || { echo "screenshot-standalone: $tool is not installed" >&2; exit 1; }
    done
    for file in "$program" "$fake"; do
        [[ -x "$file" ]] || { echo "screenshot-standalone: $file is missing; build first" >&2; exit 1; }
    done
    mkdir -p "$out"
    out="$(cd "$out" && pwd)"
    exec "$root/tests/support/run-with-keyring.sh" "$0" "$out"
fi

# Inside the private session: HOME is a temporary folder that run-with-keyring.sh removes afterwards.
work="$HOME/screenshots-run"
mkdir -p "$work/bin" "$work/home/.Veltrane"
pids=()
cleanup() {
    mkdir -p "$out/logs" && cp "$work"/*.log "$out/logs/" 2>/dev/null || true
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        kill "${pids[i]}" 2>/dev/null || true
        wait "${pids[i]}" 2>/dev/null || true
    done
}
trap cleanup EXIT

wait_for() { # <seconds> <command...>: polls until the command succeeds
    local deadline=$((SECONDS + $1))
    shift
    until "$@"; do
        ((SECONDS < deadline)) || { echo "screenshot-standalone: timed out waiting for: $*" >&2; return 1; }
        sleep 0.1
    done
}

# The display.
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
pids+=($!)
wait_for 30 test -s "$work/display"
export DISPLAY=":$(head -n 1 "$work/display")"

# The service: a preset waiting for the linked device, and a newer release than this build.
cat >"$work/preset.json" <<'EOF'
{"id": "p-42", "title": "Glass Pad", "preset_json": {"schema_version": 1,
 "amp": {"model": "marshall_plexi", "gain": 0.85, "bass": 0.3, "master": 0.25},
 "effects": {"delay": {"on": true, "time_ms": 375}, "overdrive": {"on": true}}}}
EOF
echo '{"id": "p-43", "title": "From the future", "preset_json": {"schema_version": 7}}' >"$work/unknown-format.json"
port=$((20000 + RANDOM % 20000))
"$fake" "$port" --preset "$work/preset.json" --preset "$work/unknown-format.json" --latest 9.9.0 --register-fails-once >"$work/fake.log" 2>&1 &
pids+=($!)
wait_for 10 grep -q "Fake Veltrane service" "$work/fake.log"
api="http://127.0.0.1:$port"

# A dummy sound card, so the program runs its audio and can record.
jack_server="veltrane-shots-$$"
jackd --no-realtime --name "$jack_server" -d dummy -r 48000 -p 256 >"$work/jackd.log" 2>&1 &
pids+=($!)
cat >"$work/home/.Veltrane/Veltrane.settings" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="audioSetup">
    <DEVICESETUP deviceType="JACK" audioOutputDeviceName="system" audioInputDeviceName="system"
                 audioDeviceRate="48000.0"/>
  </VALUE>
</PROPERTIES>
EOF

# The user's browser, as far as the program can tell: it notes the address; this script "opens" it later.
cat >"$work/bin/xdg-open" <<EOF
#!/bin/sh
printf '%s\n' "\$1" >> "$work/opened.txt"
EOF
chmod +x "$work/bin/xdg-open"

HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share" \
    XDG_CACHE_HOME="$work/home/.cache" PATH="$work/bin:$PATH" VELTRANE_API="$api" \
    JACK_DEFAULT_SERVER="$jack_server" "$program" >"$work/standalone.log" 2>&1 &
app=$!
pids+=($app)

window_id() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1; }
has_window() { [[ -n "$(window_id "$1")" ]]; }
no_window() { [[ -z "$(window_id "$1")" ]]; }
wait_for 30 has_window Veltrane
main="$(window_id Veltrane)"
eval "$(xdotool getwindowgeometry --shell "$main")" # X, Y, WIDTH, HEIGHT of the window with its frame
# The editor fills the window's bottom, inside the framework's 4 px border.
editor_x=$((X + 4))
editor_y=$((Y + HEIGHT - 4 - 800))
((WIDTH - 8 == 1520)) || { echo "screenshot-standalone: the editor is not at its design size" >&2; exit 1; }

settle() { sleep 0.6; } # lets a repaint land before the picture is taken; not a synchronisation
shot() { # <name>: the whole screen, cropped to the main window
    settle
    import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$out/$1.png"
    echo "saved $out/$1.png"
}
shot_window() { # <name> <title>: one top-level window
    settle
    import -window "$(window_id "$2")" "$out/$1.png"
    echo "saved $out/$1.png"
}
click() { # <design x> <design y>
    xdotool mousemove $((editor_x + $1)) $((editor_y + $2))
    sleep 0.15
    xdotool mousedown 1
    sleep 0.15
    xdotool mouseup 1
}
click_screen() { xdotool mousemove "$1" "$2"; sleep 0.15; xdotool mousedown 1; sleep 0.15; xdotool mouseup 1; }
close_overlay() { click 10 790; } # a press outside a dialog's card closes it
menu_row() { # <row centre in the menu>: clicks a row of the open gear menu
    local menu
    menu="$(window_id menu)"
    eval "$(xdotool getwindowgeometry --shell "$menu" | sed 's/^/MENU_/')"
    click_screen $((MENU_X + MENU_WIDTH / 2)) $((MENU_Y + $1))
}
# Menu rows (16 px each, separators 10 px, a 2 px border): Open Presets 10, About 26, Credits 42, account 68.
gear_x=1502 gear_y=36

shot 01-main-unlinked

# Some seconds after the editor opens the program asks for the newest release; this one is newer than the build.
wait_for 30 grep -Eq "GET /api/release/latest.* -> 200" "$work/fake.log"
shot 02-update-notice

click $gear_x $gear_y
wait_for 10 has_window menu
shot 03-gear-menu-unlinked

# The fake answers the first link request slowly and with a server error, so the dialog shows each of its states.
menu_row 68
wait_for 10 has_window "Link Veltrane"
wait_for 10 no_window menu
shot_window 04-link-requesting "Link Veltrane"
wait_for 20 grep -q "POST /api/device/register -> 503" "$work/fake.log"
sleep 1.5 # the fake logs a reply before it waits the reply's delay out
shot_window 05-link-failed "Link Veltrane"
link_window="$(window_id "Link Veltrane")"
eval "$(xdotool getwindowgeometry --shell "$link_window" | sed 's/^/LINK_/')"
link_button() { click_screen $((LINK_X + LINK_WIDTH - 93)) $((LINK_Y + LINK_HEIGHT - 43)); } # Retry, later Close
link_button
wait_for 10 test -s "$work/opened.txt"
shot_window 06-link-waiting "Link Veltrane"

# The user confirms in the browser: the fake approves the code on the page's visit.
exec {page}<>"/dev/tcp/127.0.0.1/$port"
printf 'GET /link?code=%s HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n' \
    "$(sed -n 's/.*code=//p' "$work/opened.txt" | head -n 1)" >&$page
cat <&$page >/dev/null
exec {page}<&-
wait_for 20 grep -q "POST /api/device/token -> 200" "$work/fake.log"
shot_window 07-link-linked "Link Veltrane"
link_button
wait_for 10 no_window "Link Veltrane"

polls_at_least() { (($(grep -Ec "GET /api/device/poll.* -> 200" "$work/fake.log") >= $1)); }
# The first preset arrives with the linked device's first poll: a toast, the header names it.
wait_for 20 polls_at_least 1
shot 08-preset-toast

# The second preset, 7 s later, is of a tone format the program does not know.
wait_for 20 polls_at_least 2
shot 09-preset-failed-toast

click $gear_x $gear_y
wait_for 10 has_window menu
shot 10-gear-menu-linked
xdotool key Escape
wait_for 10 no_window menu || { click $gear_x $gear_y; wait_for 10 no_window menu; }

click 1014 36 # TUNER
shot 11-tuner
close_overlay

click 910 36 # SAVE TONE
shot 12-save-tone
click 975 601 # its "Save Tone" button: card (620 x 486, centred) + (460, 428, 130 x 32)
wait_for 20 grep -q "POST /api/presets/custom -> 201" "$work/fake.log"
shot 13-save-tone-saved
close_overlay

click 706 538 # the Overdrive pedal's name under its picture
shot 14-pedal-detail
close_overlay

click 760 685 # the tone summary's middle column
shot 15-signal-chain
close_overlay

click $gear_x $gear_y
wait_for 10 has_window menu
menu_row 42
wait_for 10 no_window menu
shot 16-credits
close_overlay

# The record and review dialogs have no way in from the main view: the header keeps its REC button hidden.
shot 17-main-linked

# Last, as the stop request below also has to close it: the about box.
click $gear_x $gear_y
wait_for 10 has_window menu
menu_row 26
wait_for 10 has_window "About Veltrane"
wait_for 10 no_window menu
shot 18-about

kill -TERM "$app"
wait "$app" || { echo "screenshot-standalone: the program did not end cleanly" >&2; exit 1; }
echo "screenshots in $out"

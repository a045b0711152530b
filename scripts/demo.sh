#!/usr/bin/env bash
# Builds the program folder (build/bin) and runs the program against the simulated media server with
# 4 cameras on a free loopback port. With a display, optivra-shot first does what a user would do
# once: logs in, stores the login as an automatic-login entry, opens the 4 cameras in 4 windows and
# stores them as a preset layout shown at start-up. Then Optivra starts, logs in by itself and shows
# the 4 cameras moving (close it to end the demo). Both keep their settings in a folder of the
# demo's own (build/demo-config/Optivra), so the user's stay as they are. Without a display,
# optivra-shot runs the program offscreen: it logs in, opens the 4 cameras in live view with 4
# windows, waits until each shows its picture, saves pictures of the main window and the video area
# into a new folder optivra-demo.XXXXXX under $TMPDIR (else /tmp), which stays, and prints what it
# saved. DEMO_BIN names a program folder that is built already, DEMO_CONFIG a
# settings folder in place of build/demo-config (the tests run the demo so); without DEMO_BIN the
# demo builds in build/bin what it runs: the program (with the platform-event library it loads),
# the simulated server and optivra-shot.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -n "${DEMO_BIN:-}" ]; then
    bin=$DEMO_BIN
else
    cmake -S . -B build -G Ninja
    cmake --build build -j "$(nproc)" --target Optivra Hubcast simserver optivra-shot
    bin=build/bin
fi
source scripts/simserver.sh
log=$(mktemp)
out=
cleanup() {
    stop_simserver
    rm -f "$log"
    # The pictures stay; a folder left empty by a failed run does not.
    [ -z "$out" ] || rmdir "$out" 2>/dev/null || true
}
trap cleanup EXIT

start_simserver "$bin/simserver" "$log" || exit 1
cat "$log"

# The programs keep their settings in $XDG_CONFIG_HOME/Optivra: the demo's own, fresh every time.
export XDG_CONFIG_HOME=${DEMO_CONFIG:-$PWD/build/demo-config}
rm -rf "$XDG_CONFIG_HOME/Optivra"
cameras=(open camera#0 0 open camera#1 1 open camera#2 2 open camera#3 3)
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    "$bin/optivra-shot" login "127.0.0.1:$port" admin admin autologin mode 1 layout 4 "${cameras[@]}" \
        start-layout 1 quit
    "$bin/Optivra"
else
    # A session without a display may have no runtime folder: the demo's own keeps Qt from saying so.
    if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
        export XDG_RUNTIME_DIR=$PWD/build/demo-run
        mkdir -p "$XDG_RUNTIME_DIR"
        chmod 700 "$XDG_RUNTIME_DIR"
    fi
    out=$(mktemp -d -t optivra-demo.XXXXXX)
    "$bin/optivra-shot" login "127.0.0.1:$port" admin admin mode 1 layout 4 "${cameras[@]}" wait-video 4 30 \
        shot main "$out/main.png" shot video "$out/video.png" quit
    echo "demo: saved the main window as $out/main.png"
    echo "demo: saved the video area with the 4 cameras as $out/video.png"
fi

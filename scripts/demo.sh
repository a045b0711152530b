#!/usr/bin/env bash
# Builds the program folder (build/bin) and runs the program against the simulated media server with
# 4 cameras on a free loopback port. With a display, optivra-shot first stores an automatic-login
# entry for that server in the program's settings folder, then Optivra starts and logs in by it
# (close it to end the demo). Without a display, optivra-shot runs the program offscreen: it logs
# in, switches to live view with 4 windows and saves pictures of the main window and the video area,
# whose paths it prints.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja
cmake --build build -j "$(nproc)"

bin=build/bin
. scripts/simserver.sh
start_simserver "$bin" --cameras 4 --user admin --password admin

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    # The program's settings live beside its folder (build/Optivra-11Cfg): optivra-shot's --config
    # names that folder's parent.
    "$bin/optivra-shot" --config build login "127.0.0.1:$port" admin admin autologin quit
    "$bin/Optivra"
else
    out=$(mktemp -d)
    "$bin/optivra-shot" login "127.0.0.1:$port" admin admin mode 1 layout 4 \
        shot main "$out/main.png" shot video "$out/video.png" quit
    echo "$out/main.png"
    echo "$out/video.png"
fi

#!/usr/bin/env bash
# The gallery: builds the program folder (build/bin) when needed, starts the simulated media server
# with 4 cameras on a free loopback port, records a minute for local playback with storvexctl, and
# lets optivra-shot run the program offscreen against it: logged in, live view with 4 windows, then
# `shot all` writes the main window in each play mode and every dialog the program opens into
# build/screens/ (one PNG each), printing a line per picture; last the video area with 16 windows,
# and with one window in live view and in remote playback.
set -euo pipefail
cd "$(dirname "$0")/.."
# An absolute path, so that the settings and records folders below lie in the build folder however
# it was given.
build=$(realpath -m "${BUILD_DIR:-build}")
if [ ! -x "$build/bin/optivra-shot" ] || [ ! -x "$build/bin/simserver" ]; then
    cmake -S . -B "$build" -G Ninja
fi
cmake --build "$build" -j "$(nproc)" --target optivra-shot simserver storvexctl zelk_assets

bin=$build/bin
out=$build/screens
source scripts/simserver.sh
log=$(mktemp)
cleanup() {
    stop_simserver
    rm -f "$log"
}
trap cleanup EXIT
start_simserver "$bin/simserver" "$log" || exit 1
# The gallery's settings live in a folder of its own, fresh every time, so the user's stay as they are.
export XDG_CONFIG_HOME=$build/screens-config
rm -rf "$XDG_CONFIG_HOME/Optivra"

rm -rf "$out"
mkdir -p "$out"
# A minute of local recording, so that local playback has a camera and the seek dialog a time.
records=$build/screens-records
rm -rf "$records"
"$bin/storvexctl" record --root "$records" --camera 1 --start "2026-03-11 09:05:00" --minutes 1 >/dev/null
steps=(set VideoPTZCtl 1 set DigitalZoom 1 local-folders "$records" login "127.0.0.1:$port" admin admin mode 1 layout 4)
for w in 0 1 2 3; do
    steps+=(open "camera#$w" "$w")
done
steps+=(wait-video 4 20 activate 0 shot video "$out/video-4.png" shot all "$out" layout 16 frames 1 shot video "$out/video-16.png")
# One window, live and in remote playback: the picture fills the video area.
steps+=(mode 1 layout 1 wait-video 1 20 frames 1 shot video "$out/video-1.png")
steps+=(mode 2 layout 1 open "camera#0" 0 wait-video 1 30 shot video "$out/remote-1.png" quit)
"$bin/optivra-shot" --timeout 90 "${steps[@]}"
ls "$out"/*.png

#!/usr/bin/env bash
# The control Plovix in its page (plovixhost) on the real screen, without a window manager: live
# video in its grid, the page's full screen and back by Escape, a double click on a video window
# showing the camera alone and a double click back. At every step a window of the page is shown and
# the pictures move on the screen.
source "$(dirname "$0")/lib.sh"
dt_init "$1"
dt_start_x
dt_start_simserver

readonly kPageW=800 kPageH=600
out=$dt_dir/plovixhost.log
"$dt_bin/plovixhost" --library "$dt_bin/libPlovix.so" --register >"$dt_dir/register.log" 2>&1 ||
    dt_fail "the control could not be registered"
# The page logs in and plays the four cameras; once this script has shown a camera alone and brought
# the grid back twice (the control tells each return by its event), the page asks for full screen,
# then leaves the screen to this script until it ends the page.
steps=(--step "wait EventReady 10" --step "call Login 127.0.0.1 $port admin admin"
    --step "wait EventCameraListReady 30" --step tree)
for k in 1 2 3 4; do steps+=(--step "call AppendPlay \$camera$k"); done
steps+=(--step "wait EventCameraFullScreen 120 0" --step "wait EventCameraFullScreen 120 0"
    --step "call FullScreen" --step "pump 120000")
"$dt_bin/plovixhost" --size ${kPageW}x$kPageH "${steps[@]}" >"$out" 2>&1 &
dt_program=$!
dt_pids+=("$dt_program")

said() { grep -q "^$1" "$out"; }
played() { [ "$(grep -c '^call AppendPlay = 1' "$out")" -eq 4 ]; }

# shown X Y W H: a window of the page is viewable with that rectangle.
shown() {
    dt_windows | awk -v x="$1" -v y="$2" -v w="$3" -v h="$4" \
        '$2 == "IsViewable" && $3 == x && $4 == y && $5 == w && $6 == h { f = 1 } END { exit !f }'
}

expect_page() {
    dt_wait 30 shown 0 0 $kPageW $kPageH || dt_fail "the page is not shown"
    dt_video_moves 50 50 300 200 || dt_fail "the first pane's picture does not move in the page"
}

expect_screen() {
    dt_wait 30 shown 0 0 1920 1080 || dt_fail "no window of the page covers the screen"
    dt_video_moves "$@" || dt_fail "the picture does not move on the full screen"
}

dt_case "the page plays the four cameras"
dt_wait 60 played ||
    { cat "$out" >&2; dt_fail "the page did not play its cameras"; }
expect_page

dt_case "a double click shows the camera alone; a double click returns"
dt_double_click 200 150
expect_screen 760 340 400 400
dt_double_click 960 540
expect_page

dt_case "another camera alone and back; the page's full screen then fills the screen"
dt_double_click 600 150
expect_screen 760 340 400 400
dt_double_click 960 540
dt_wait 30 said "call FullScreen = 1" || { cat "$out" >&2; dt_fail "the page did not ask for full screen"; }
expect_screen 200 150 400 300

dt_case "in the page's full screen, a double click shows a camera alone and returns"
dt_double_click 200 150
expect_screen 760 340 400 400
dt_double_click 960 540
expect_screen 200 150 400 300

dt_case "Escape leaves the page's full screen"
dt_key Escape
expect_page
dt_done

#!/usr/bin/env bash
# The start and the tabs on a real screen without a window manager: a start by the automatic-login
# entry shows the main window with the start layout's cameras moving on the screen; the play-mode
# buttons switch the panes and live view comes back with its pictures; the tabs of the pane below
# the camera list switch its page.
source "$(dirname "$0")/lib.sh"
dt_init "$1"
dt_start_x
dt_start_simserver 4
dt_prepare_autologin 4
dt_start_program

dt_case "start by automatic login: the main window is mapped at its size"
dt_wait_main
[ "$dt_w" -eq 1281 ] && [ "$dt_h" -eq 760 ] || dt_fail "main window ${dt_w}x$dt_h, not 1281x760"

# Window: the middle of each of the four video windows (client pixels, 2 x 2 layout).
while read -r window x y; do
    dt_case "start: the picture of video window $window moves on the screen"
    dt_video_moves $((dt_main_x + x)) $((dt_main_y + y)) 240 140 60 || dt_fail "no moving picture"
done <<'EOF'
0 130 110
1 505 110
2 130 400
3 505 400
EOF
dt_grab "$dt_main_x" "$dt_main_y" 1281 760 "$dt_dir/start.png"
dt_keep "$dt_dir/start.png" start.png

# The play-mode buttons: each changes the bar below the video area; Live brings the pictures back.
bar="$((dt_main_x + 3)) $((dt_main_y + 628)) 990 128"
# shellcheck disable=SC2086
dt_grab $bar "$dt_dir/bar-live.png"
previous=$dt_dir/bar-live.png
while read -r mode x; do
    dt_case "tabs: the $mode button switches the panes"
    dt_click $((dt_main_x + x)) $((dt_main_y + 16))
    # shellcheck disable=SC2086
    dt_wait 10 dt_region_changed $bar "$previous" "$dt_dir/bar-$mode.png" || dt_fail "the bar stayed as it was"
    previous=$dt_dir/bar-$mode.png
    dt_keep "$previous" "tab-$mode.png"
done <<'EOF'
playback 262
local-playback 375
EOF
dt_case "tabs: the Live button brings the live pictures back"
dt_click $((dt_main_x + 159)) $((dt_main_y + 16))
dt_video_moves $((dt_main_x + 130)) $((dt_main_y + 110)) 240 140 60 || dt_fail "no moving picture in live view"

# The pages of the pane below the camera list: each tab shows another page; the first comes back.
pane="$((dt_main_x + 998)) $((dt_main_y + 580)) 280 176"
# shellcheck disable=SC2086
dt_grab $pane "$dt_dir/pane-first.png"
previous=$dt_dir/pane-first.png
while read -r page x; do
    dt_case "tabs: the $page tab shows its page"
    dt_click $((dt_main_x + x)) $((dt_main_y + 568))
    # shellcheck disable=SC2086
    dt_wait 10 dt_region_changed $pane "$previous" "$dt_dir/pane-$page.png" || dt_fail "the page stayed as it was"
    previous=$dt_dir/pane-$page.png
    dt_keep "$previous" "tab-$page.png"
done <<'EOF'
quality 1138
picture 1231
ptz 1045
EOF
dt_case "tabs: the PTZ page comes back as it was"
dt_differ "$dt_dir/pane-first.png" "$previous" && dt_fail "the PTZ page looks different the second time"
dt_program_runs || dt_fail "the program ended"
dt_done

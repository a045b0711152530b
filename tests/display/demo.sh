#!/usr/bin/env bash
# The demo on a real screen without a window manager, as the README runs it: with nothing done on
# the screen, the main window shows at its size with the 4 cameras moving in its 4 windows within
# 30 s. Then, in that program, what an operator does: the tabs, the sliders, a snapshot, the dialogs
# of the Settings menu and where dialogs open.
source "$(dirname "$0")/lib.sh"
dt_init "$1"
dt_start_x
dt_start_demo

dt_case "demo: the main window shows at its size"
dt_wait_main
[ "$dt_w" -eq 1281 ] && [ "$dt_h" -eq 760 ] || dt_fail "main window ${dt_w}x$dt_h, not 1281x760"

# The middle of each of the four video windows (client pixels, 2 x 2 layout).
deadline=$((SECONDS + 30))
while read -r window x y; do
    dt_case "demo: the picture of video window $window moves on the screen"
    dt_video_moves $((dt_main_x + x)) $((dt_main_y + y)) 240 140 $((deadline - SECONDS > 1 ? deadline - SECONDS : 1)) ||
        dt_fail "no moving picture within 30 s of the main window's showing"
done <<'CASES'
0 130 110
1 505 110
2 130 400
3 505 400
CASES
dt_grab "$dt_main_x" "$dt_main_y" 1281 760 "$dt_dir/demo.png"
dt_keep "$dt_dir/demo.png" demo.png
dt_done

dt_cases tabs sliders snapshot dialogs dialogs-placement

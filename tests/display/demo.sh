#!/usr/bin/env bash
# The demo on a real screen without a window manager, as the README runs it: with nothing done on
# the screen, the main window shows at its size with the 4 cameras moving in its 4 windows within
# 30 s. Then, in that program, what an operator does: the tabs, the sliders and a snapshot.
source "$(dirname "$0")/lib.sh"
dt_init "$1"
dt_start_x
dt_start_demo

dt_case "demo: the main window shows at its size"
dt_wait_main
[ "$dt_w" -eq 1281 ] && [ "$dt_h" -eq 760 ] || dt_fail "main window ${dt_w}x$dt_h, not 1281x760"

dt_case "demo: the pictures of the 4 video windows move on the screen within 30 s"
# The middle of each video window of the 2 x 2 layout, read from the screen together.
windows=()
for xy in "130 110" "505 110" "130 400" "505 400"; do
    read -r x y <<<"$xy"
    windows+=("$((dt_main_x + x)) $((dt_main_y + y)) 240 140")
done
dt_videos_move 30 "${windows[@]}" || dt_fail "video windows ${dt_still[*]} (from 0) show no moving picture"
dt_grab "$dt_main_x" "$dt_main_y" 1281 760 "$dt_dir/demo.png"
dt_keep "$dt_dir/demo.png" demo.png
dt_done

dt_cases tabs sliders snapshot

#!/usr/bin/env bash
# The main window under a window manager (openbox) keeps its content over its whole area: an attempt
# to resize it by Alt and the right mouse button leaves it at its size, or its panes follow the new
# size; either way the window shows its content out to its edges.
source "$(dirname "$0")/lib.sh"
dt_init "$1"
dt_start_x openbox
dt_start_simserver
dt_prepare_autologin 4

# Two pieces of the window that stay anchored to its corners however large it is: the about,
# minimise, maximise and close buttons at the top right and the rows under the PTZ buttons at the
# bottom right (x from the right edge, y from the top or bottom edge, width, height).
readonly kTopRight="120 2 110 30" kBottomRight="270 115 260 110"
readonly kDragX=250 kDragY=150

# wm_sync: returns once openbox has handled every input event sent before: it handles a request to
# change the number of desktops, which comes after them, by setting a property of the root window.
wm_sync() {
    local n
    n=$(xprop -root _NET_NUMBER_OF_DESKTOPS | awk '{ print ($3 == 4) ? 5 : 4 }')
    xdotool set_num_desktops "$n"
    dt_wait 10 desktops_are "$n" || dt_fail "openbox did not answer"
}

desktops_are() {
    [ "$(xprop -root _NET_NUMBER_OF_DESKTOPS | awk '{ print $3 }')" = "$1" ]
}

# grab_corner PIECE top|bottom FILE: the piece of the main window (as dt_find last found it), its y
# from the window's top or bottom edge, read from the screen.
grab_corner() {
    local dx dy gw gh y
    read -r dx dy gw gh <<<"$1"
    if [ "$2" = top ]; then y=$((dt_y + dy)); else y=$((dt_y + dt_h - dy)); fi
    dt_grab $((dt_x + dt_w - dx)) "$y" "$gw" "$gh" "$3"
}

# corners_as_at_start: both pieces look as they did at the start, at the window's present corners.
corners_as_at_start() {
    dt_find '^Optivra$' || return 1
    grab_corner "$kTopRight" top "$dt_dir/top-now.png"
    grab_corner "$kBottomRight" bottom "$dt_dir/bottom-now.png"
    ! dt_differ "$dt_dir/top-start.png" "$dt_dir/top-now.png" &&
        ! dt_differ "$dt_dir/bottom-start.png" "$dt_dir/bottom-now.png"
}

dt_case "start shows the main window"
dt_start_program
dt_wait_main
read -r w h <<<"$dt_w $dt_h"
# The pointer rests off the window, so that no button shows its hover look in the pictures.
dt_move 1900 1060
dt_video_moves $((dt_main_x + 130)) $((dt_main_y + 110)) 240 140 60 || dt_fail "no live picture"
grab_corner "$kTopRight" top "$dt_dir/top-start.png"
grab_corner "$kBottomRight" bottom "$dt_dir/bottom-start.png"

dt_case "Alt and the right button dragged from the lower right: the content fills the window"
from_x=$((dt_main_x + w - 60)) from_y=$((dt_main_y + h - 60))
xdotool mousemove --sync "$from_x" "$from_y" keydown alt mousedown 3
for step in 1 2 3 4 5; do
    xdotool mousemove --sync $((from_x + kDragX * step / 5)) $((from_y + kDragY * step / 5))
    wm_sync
done
xdotool mouseup 3 keyup alt
wm_sync
dt_move 1900 1060
# A window that took another size shows its panes out to its new edges; one that kept its size
# shows them where they were.
dt_wait 10 corners_as_at_start ||
    dt_fail "the window is ${dt_w}x$dt_h (${w}x$h at its start) and its content does not reach its corners"
dt_program_runs || dt_fail "the program ended"
dt_done

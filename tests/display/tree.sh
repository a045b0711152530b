#!/usr/bin/env bash
# The live camera tree on a real screen, without a window manager (and with openbox when the second
# argument says so): a double click on a camera, dragging a camera onto a video window with the
# button held, and clicking a camera and then a window each bring its picture into that window.
source "$(dirname "$0")/lib.sh"
dt_init "$1"
dt_start_x "${2:-}"
dt_start_simserver 4
# Logged in with four empty windows: every picture on the screen comes from a gesture below.
dt_prepare login "127.0.0.1:$port" admin admin autologin mode 1 layout 4 quit
dt_start_program
dt_wait_main
wm=${2:-no window manager}

# The tree's rows (client pixels of the main window) once the server's groups are open, and the
# middle of each video window of the 2 x 2 layout.
declare -A row=([1]=165 [3]=185 [2]=225 [4]=245)
declare -A window=([0]="250 185" [1]="748 185" [2]="250 477" [3]="748 477")
tree_x=1108

# moves WINDOW: the picture of the video window moves on the screen within 30 s.
moves() {
    local x y
    read -r x y <<<"${window[$1]}"
    dt_video_moves $((dt_main_x + x - 120)) $((dt_main_y + y - 70)) 240 140 30
}

# camera_rows: the last camera's row shows its name.
camera_rows() {
    dt_grab $((dt_main_x + tree_x - 30)) $((dt_main_y + row[4] - 8)) 90 16 "$dt_dir/row.png"
    dt_shows_picture "$dt_dir/row.png"
}

dt_case "tree ($wm): the server's cameras are listed"
dt_wait 30 camera_rows || dt_fail "no camera in the tree"
dt_grab $((dt_main_x + 1000)) $((dt_main_y + 70)) 280 200 "$dt_dir/tree.png"
dt_keep "$dt_dir/tree.png" "tree-${2:-plain}.png"

dt_case "tree ($wm): a double click on Camera 1 shows it in the active window"
dt_double_click $((dt_main_x + tree_x)) $((dt_main_y + row[1]))
moves 0 || dt_fail "no moving picture in window 1"

dt_case "tree ($wm): Camera 3 dragged with the button held onto window 2 shows there"
read -r x y <<<"${window[1]}"
xdotool mousemove --sync $((dt_main_x + tree_x)) $((dt_main_y + row[3])) mousedown 1
for step in 1 2 3 4; do
    xdotool mousemove --sync $((dt_main_x + tree_x + (x - tree_x) * step / 4)) $((dt_main_y + row[3] + (y - row[3]) * step / 4))
    sleep 0.1
done
xdotool mouseup 1
moves 1 || dt_fail "no moving picture in window 2"

dt_case "tree ($wm): Camera 2 clicked and then window 3 clicked shows there"
read -r x y <<<"${window[2]}"
dt_click $((dt_main_x + tree_x)) $((dt_main_y + row[2]))
sleep 0.3
dt_click $((dt_main_x + x)) $((dt_main_y + y))
moves 2 || dt_fail "no moving picture in window 3"
dt_grab "$dt_main_x" "$dt_main_y" 1281 760 "$dt_dir/opened.png"
dt_keep "$dt_dir/opened.png" "tree-opened-${2:-plain}.png"
dt_program_runs || dt_fail "the program ended"
dt_done

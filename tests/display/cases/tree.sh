# The live camera tree on a real screen, with or without a window manager: a double click on a
# camera, dragging a camera onto a video window with the button held, and clicking a camera and then
# a window each bring its picture into that window. Needs live view in 4 empty windows of which the
# first is the active one, logged in to a server of 4 cameras: every picture on the screen comes from
# a gesture here. Leaves cameras 1, 3 and 2 in the first three windows.
wm=${dt_wm:-no window manager}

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
dt_keep "$dt_dir/tree.png" "tree-${dt_wm:-plain}.png"

dt_case "tree ($wm): a double click on Camera 1 shows it in the active window"
dt_double_click $((dt_main_x + tree_x)) $((dt_main_y + row[1]))
moves 0 || dt_fail "no moving picture in window 1"

dt_case "tree ($wm): Camera 3 dragged with the button held onto window 2 shows there"
read -r x y <<<"${window[1]}"
dt_drag $((dt_main_x + tree_x)) $((dt_main_y + row[3])) $((dt_main_x + x)) $((dt_main_y + y))
moves 1 || dt_fail "no moving picture in window 2"

dt_case "tree ($wm): Camera 2 clicked and then window 3 clicked shows there"
read -r x y <<<"${window[2]}"
dt_click $((dt_main_x + tree_x)) $((dt_main_y + row[2]))
sleep 0.3
dt_click $((dt_main_x + x)) $((dt_main_y + y))
moves 2 || dt_fail "no moving picture in window 3"
dt_grab "$dt_main_x" "$dt_main_y" 1281 760 "$dt_dir/opened.png"
dt_keep "$dt_dir/opened.png" "tree-opened-${dt_wm:-plain}.png"

# The tabs on a real screen: the play-mode buttons switch the panes and live view comes back with its
# pictures; the tabs of the pane below the camera list switch its page. Needs live view with a
# camera in the first video window.

# switch_each KIND ROW_Y "X Y WIDTH HEIGHT" WHAT: clicks each "NAME X" of the input at X in the row
# (client pixels of the main window) and expects each click to change the rectangle (client pixels)
# from what it showed before; its pictures are KIND-first.png, then KIND-NAME.png, the last one
# named by $previous.
switch_each() {
    local region name x y w h
    read -r x y w h <<<"$3"
    region="$((dt_main_x + x)) $((dt_main_y + y)) $w $h"
    # shellcheck disable=SC2086
    dt_grab $region "$dt_dir/$1-first.png"
    previous=$dt_dir/$1-first.png
    while read -r name x; do
        dt_case "tabs: the $name $4"
        dt_click $((dt_main_x + x)) $((dt_main_y + $2))
        # shellcheck disable=SC2086
        dt_wait 20 dt_region_changed $region "$previous" "$dt_dir/$1-$name.png" || dt_fail "the $1 stayed as it was"
        previous=$dt_dir/$1-$name.png
        dt_keep "$previous" "tab-$name.png"
    done
}

# The play-mode buttons: each changes the bar below the video area; Live brings the pictures back.
switch_each bar 16 "3 628 990 128" "button switches the panes" <<'CASES'
playback 262
local-playback 375
CASES
dt_case "tabs: the Live button brings the live pictures back"
dt_click $((dt_main_x + 159)) $((dt_main_y + 16))
dt_video_moves $((dt_main_x + 130)) $((dt_main_y + 110)) 240 140 60 || dt_fail "no moving picture in live view"

# The pages of the pane below the camera list: each tab shows another page; the first comes back.
switch_each page 568 "998 580 280 176" "tab shows its page" <<'CASES'
quality 1138
picture 1231
ptz 1045
CASES
dt_case "tabs: the PTZ page comes back as it was"
if dt_differ "$dt_dir/page-first.png" "$previous"; then
    dt_fail "the PTZ page looks different the second time"
fi

# The tabs on a real screen: the play-mode buttons switch the panes and live view comes back with its
# pictures; the tabs of the pane below the camera list switch its page. Needs live view with a
# camera in the first video window.

# The play-mode buttons: each changes the bar below the video area; Live brings the pictures back.
bar="$((dt_main_x + 3)) $((dt_main_y + 628)) 990 128"
# shellcheck disable=SC2086
dt_grab $bar "$dt_dir/bar-live.png"
previous=$dt_dir/bar-live.png
while read -r mode x; do
    dt_case "tabs: the $mode button switches the panes"
    dt_click $((dt_main_x + x)) $((dt_main_y + 16))
    # shellcheck disable=SC2086
    dt_wait 20 dt_region_changed $bar "$previous" "$dt_dir/bar-$mode.png" || dt_fail "the bar stayed as it was"
    previous=$dt_dir/bar-$mode.png
    dt_keep "$previous" "tab-$mode.png"
done <<'CASES'
playback 262
local-playback 375
CASES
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
    dt_wait 20 dt_region_changed $pane "$previous" "$dt_dir/pane-$page.png" || dt_fail "the page stayed as it was"
    previous=$dt_dir/pane-$page.png
    dt_keep "$previous" "tab-$page.png"
done <<'CASES'
quality 1138
picture 1231
ptz 1045
CASES
dt_case "tabs: the PTZ page comes back as it was"
if dt_differ "$dt_dir/pane-first.png" "$previous"; then
    dt_fail "the PTZ page looks different the second time"
fi

#!/usr/bin/env bash
# The sliders on a real screen: the four sliders of the picture page show their groove and thumb,
# and a thumb dragged with the mouse moves.
source "$(dirname "$0")/lib.sh"
dt_init "$1"
dt_start_live 1

dt_case "picture page: its tab shows it"
pane="$((dt_main_x + 998)) $((dt_main_y + 580)) 280 176"
# shellcheck disable=SC2086
dt_grab $pane "$dt_dir/pane-before.png"
dt_click $((dt_main_x + 1231)) $((dt_main_y + 568))
# shellcheck disable=SC2086
dt_wait 10 dt_region_changed $pane "$dt_dir/pane-before.png" "$dt_dir/pane-picture.png" ||
    dt_fail "the picture page did not show"
dt_keep "$dt_dir/pane-picture.png" picture-page.png

# The sliders' rows (client pixels of the main window): each shows a groove and a thumb on the
# page's plain face.
slider_x=1088
while read -r name y; do
    dt_case "picture page: the $name slider is drawn"
    dt_grab $((dt_main_x + slider_x)) $((dt_main_y + y)) 180 16 "$dt_dir/slider-$name.png"
    dt_shows_picture "$dt_dir/slider-$name.png" || dt_fail "nothing drawn where the slider lies"
done <<'EOF'
brightness 587
contrast 617
hue 647
saturation 677
EOF

dt_case "picture page: the brightness thumb follows a drag"
dt_grab $((dt_main_x + slider_x)) $((dt_main_y + 587)) 180 16 "$dt_dir/thumb-before.png"
xdotool mousemove --sync $((dt_main_x + 1178)) $((dt_main_y + 595)) mousedown 1
for x in 1200 1220 1240; do
    xdotool mousemove --sync $((dt_main_x + x)) $((dt_main_y + 595))
    sleep 0.1
done
xdotool mouseup 1
dt_wait 5 dt_region_changed $((dt_main_x + slider_x)) $((dt_main_y + 587)) 180 16 "$dt_dir/thumb-before.png" \
    "$dt_dir/thumb-after.png" || dt_fail "the thumb stayed where it was"
dt_keep "$dt_dir/thumb-after.png" slider-dragged.png
dt_program_runs || dt_fail "the program ended"
dt_done

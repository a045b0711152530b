# The sliders on a real screen: the four sliders of the picture page show their groove and thumb,
# and a thumb dragged with the mouse moves. Needs live view with a camera in the active window, and
# another page than the picture page shown below the camera list.

dt_case "picture page: its tab shows it"
pane="$((dt_main_x + 998)) $((dt_main_y + 580)) 280 176"
# shellcheck disable=SC2086
dt_grab $pane "$dt_dir/pane-before.png"
dt_click $((dt_main_x + 1231)) $((dt_main_y + 568))
# shellcheck disable=SC2086
dt_wait 20 dt_region_changed $pane "$dt_dir/pane-before.png" "$dt_dir/pane-picture.png" ||
    dt_fail "the picture page did not show"
dt_keep "$dt_dir/pane-picture.png" picture-page.png

# The sliders' rows (client pixels of the main window): each shows a groove and a thumb on the
# page's plain face.
slider_x=1088
while read -r name y; do
    dt_case "picture page: the $name slider is drawn"
    dt_grab $((dt_main_x + slider_x)) $((dt_main_y + y)) 180 16 "$dt_dir/slider-$name.png"
    dt_shows_picture "$dt_dir/slider-$name.png" || dt_fail "nothing drawn where the slider lies"
done <<'CASES'
brightness 587
contrast 617
hue 647
saturation 677
CASES

dt_case "picture page: the brightness thumb follows a drag"
dt_grab $((dt_main_x + slider_x)) $((dt_main_y + 587)) 180 16 "$dt_dir/thumb-before.png"
dt_drag $((dt_main_x + 1178)) $((dt_main_y + 595)) $((dt_main_x + 1240)) $((dt_main_y + 595)) 3
dt_wait 15 dt_region_changed $((dt_main_x + slider_x)) $((dt_main_y + 587)) 180 16 "$dt_dir/thumb-before.png" \
    "$dt_dir/thumb-after.png" || dt_fail "the thumb stayed where it was"
dt_keep "$dt_dir/thumb-after.png" slider-dragged.png

# The dialogs of the Settings menu on a real screen without a window manager: each item opens its
# dialog on top of the main window, and each of its ways out closes it (its OK, Cancel or Close
# button, its caption's close button, Escape), leaving only the main window shown.

# item: its place in the menu; name; then the ways out: "escape", "close X Y" (the caption's close
# button), "ok X Y", "cancel X Y" (the button's middle in the dialog's client pixels).
while read -r item name ways; do
    set -- $ways
    while [ $# -gt 0 ]; do
        way=$1
        shift
        dt_case "settings menu: $name opens on top and closes by $way"
        dt_open_settings_item "$item"
        read -r dialog dx dy dw dh <<<"$dt_win $dt_x $dt_y $dt_w $dt_h"
        dt_wait 15 dt_on_top "$dialog" || dt_fail "the dialog is covered"
        # Over the main window, below its tab row.
        [ "$dy" -ge $((dt_main_y + 32)) ] && [ $((dx + dw / 2)) -ge "$dt_main_x" ] &&
            [ $((dx + dw / 2)) -lt $((dt_main_x + 1281)) ] || dt_fail "opened at $dx,$dy"
        if [ "$way" = escape ]; then
            dt_activate "$dialog"
            dt_key Escape
        else
            dt_click $((dx + $1)) $((dy + $2))
            shift 2
        fi
        dt_wait 20 dt_unviewable "$dialog" || dt_fail "the dialog stays"
        dt_wait 15 dt_main_alone || dt_fail "a window other than the main window is shown"
    done
done <<'CASES'
1 local-settings escape cancel 372 463 ok 287 463
2 automatic-login escape close 435 11
3 camera-search escape close 435 11
4 downloads escape ok 522 381
5 firmware-update escape close 745 11
6 preset-layout escape close 504 12
7 users escape ok 262 258
8 avi-converter escape close 584 12
9 record-search escape ok 507 396
10 hot-keys escape cancel 202 217 ok 117 217
CASES

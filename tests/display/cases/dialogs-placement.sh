# Where the program's dialogs open on a real screen without a window manager: the local settings
# and the quit question open centred on the main window with their caption on the screen, also
# when opened again; Escape closes the local settings while one of its fields has the focus.

# dialog_shown: a viewable window of the program other than the main window; sets dlg, dlg_x,
# dlg_y, dlg_w, dlg_h.
dialog_shown() {
    local line
    line=$(dt_windows | awk -v main="$dt_main" '$2 == "IsViewable" && $1 != main && $5 > 1 { print; exit }')
    [ -n "$line" ] || return 1
    read -r dlg _ dlg_x dlg_y dlg_w dlg_h _ <<<"$line"
}
no_dialog() { ! dialog_shown; }

# centred: the dialog's middle lies on the main window's, within 2 pixels.
centred() {
    local dx=$((dlg_x + dlg_w / 2 - dt_main_x - 1281 / 2)) dy=$((dlg_y + dlg_h / 2 - dt_main_y - 760 / 2))
    [ "${dx#-}" -le 2 ] && [ "${dy#-}" -le 2 ]
}

# caption_shows NAME: the dialog's caption band, read from the screen, shows its text (so the dialog
# lies on top there); the whole dialog is kept as NAME.png.
caption_shows() {
    dt_grab "$dlg_x" "$dlg_y" "$dlg_w" "$dlg_h" "$dt_dir/$1.png"
    dt_keep "$dt_dir/$1.png" "$1.png"
    dt_grab $((dlg_x + 10)) $((dlg_y + 4)) 100 16 "$dt_dir/$1-caption.png"
    dt_shows_picture "$dt_dir/$1-caption.png"
}

open_local_settings() {
    dt_popup_click $((dt_main_x + 487)) $((dt_main_y + 15)) 20 23 1
    dt_wait 20 dialog_shown || dt_fail "the local settings did not open"
}

for time in first second; do
    dt_case "local settings ($time time): opens centred on the main window with its caption"
    open_local_settings
    centred || dt_fail "at $dlg_x,$dlg_y (${dlg_w}x$dlg_h), not centred on the main window"
    caption_shows "settings-$time" || dt_fail "its caption is not on the screen"
    dt_case "local settings ($time time): Escape in the retention field closes it"
    dt_click $((dlg_x + 138)) $((dlg_y + 194))
    dt_key Escape
    dt_wait 20 no_dialog || dt_fail "still open after Escape"
done

dt_case "quit question: opens centred on the main window with its caption"
dt_click $((dt_main_x + 1257)) $((dt_main_y + 16))
dt_wait 20 dialog_shown || dt_fail "the quit question did not open"
centred || dt_fail "at $dlg_x,$dlg_y (${dlg_w}x$dlg_h), not centred on the main window"
caption_shows quit || dt_fail "no caption on the screen"
dt_key Escape
dt_wait 20 no_dialog || dt_fail "still open after Escape"

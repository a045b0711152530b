# A snapshot saved as the operator does it on a real screen: the live bar's snapshot button opens the
# preview on top of the main window, its Save opens the save dialog in the snapshot folder
# (C:/Optivra/Snapshot, below the home folder), accepting the proposed name or typing another
# writes the picture there in the format the name asks for, and Escape closes the preview. Needs
# live view with a camera in the first video window.
folder=$HOME/Optivra/Snapshot

# written PATTERN: a non-empty file matches the pattern now (looked for anew at each call: the
# picture is written only after the save dialog has gone).
written() {
    local f
    # shellcheck disable=SC2086
    for f in $1; do
        [ -s "$f" ] && return 0
    done
    return 1
}

# typed: the name typed into the save dialog ("-" keeps the proposed one); file: the file that must
# appear in the snapshot folder; magic: its first bytes in hex.
while read -r typed file magic; do
    dt_case "snapshot: the live bar's snapshot button opens the preview on top"
    dt_click $((dt_main_x + 200)) $((dt_main_y + 150))  # video window 0 becomes the active one
    dt_click $((dt_main_x + 33)) $((dt_main_y + 636))
    dt_wait 15 dt_find_other "$dt_main" || dt_fail "no preview"
    preview=$dt_win
    read -r _ _ px py pw ph _ <<<"$(dt_window_line "$preview")"
    dt_wait 15 dt_on_top "$preview" || dt_fail "the preview is covered"

    dt_case "snapshot: Save opens the save dialog and writes $file"
    dt_click $((px + pw - 114)) $((py + ph - 22))
    dt_wait_window '^Save As$' IsViewable 30
    dt_activate "$dt_win"  # keys go to the focused window: without a window manager, focus it
    if [ "$typed" != - ]; then
        dt_key ctrl+a
        xdotool type --delay 40 "$typed"
    fi
    dt_key Return
    dt_wait_gone '^Save As$' 30
    dt_wait 20 written "$folder/$file" || dt_fail "nothing written: $(ls -R "$HOME" | head -20)"
    # shellcheck disable=SC2086,SC2012
    saved=$(ls "$folder"/$file | head -n 1)
    [ "$(head -c 2 "$saved" | od -An -tx1 | tr -d ' ')" = "$magic" ] || dt_fail "$saved is not of its format"
    dt_shows_picture "$saved" || dt_fail "$saved holds no picture"
    dt_keep "$saved" "snapshot-$(basename "$saved")"
    rm -f "$saved"

    dt_case "snapshot: Escape closes the preview"
    dt_activate "$preview"
    dt_key Escape
    dt_wait 20 dt_unviewable "$preview" || dt_fail "the preview stays"
done <<'CASES'
- Camera*.bmp 424d
gate.jpg gate.jpg ffd8
CASES

#!/usr/bin/env bash
# Close requests, as a window manager sends them for its close button, a panel's or taskbar's Close
# or a logout (closerequest), to windows that have a modal window in front, in a program that
# records its camera, first without a window manager, then under openbox: the main window under the
# quit question a close request opened, the AVI converter under its Path setting dialog and Set
# password under its box, two requests each. Every window stays; once the window in front is
# answered the one under it is in front again, and the program records on. The requests reach the
# program before the answer (the X server keeps their order), so nothing here waits for a time.
source "$(dirname "$0")/lib.sh"
dt_init "$1"
dt_start_live 1
records=$HOME/Optivra/Record

# Client pixels: the live bar's record button, the quit question's Cancel and the AVI converter's
# Set path (its source folders).
readonly kRecordX=70 kRecordY=636 kQuitCancelX=134 kQuitCancelY=99 kSetPathX=114 kSetPathY=366

# recorded: the bytes the store holds.
recorded() { find "$records" -name '*.bin' -printf '%s\n' 2>/dev/null | awk '{ n += $1 } END { print n + 0 }'; }
records_past() { [ "$(recorded)" -gt "$1" ]; }

# ask_twice WINDOW: two close requests to the window.
ask_twice() {
    for _ in 1 2; do
        "$dt_bin/closerequest" "$1" || dt_fail "$1 went away at a close request"
    done
}

# back_in_front FRONT WINDOW UNDER...: the window in front was answered and has gone; WINDOW, which
# the requests asked to close, is in front of the windows UNDER again.
back_in_front() {
    local front=$1
    shift
    dt_wait 10 dt_unviewable "$front" || dt_fail "$front stays after its answer"
    dt_wait 10 dt_in_front "$@" || dt_fail "$1 did not stay"
}

dt_case "recording"
dt_click $((dt_main_x + kRecordX)) $((dt_main_y + kRecordY))
dt_wait 30 records_past 1024 || dt_fail "nothing is recorded below $records"

for wm in none openbox; do
    if [ "$wm" = openbox ]; then
        dt_case "openbox takes the screen"
        openbox --sm-disable >"$dt_dir/openbox.log" 2>&1 &
        dt_pids+=($!)
        dt_wait 20 dt_has_wm || dt_fail "openbox did not take the screen"
        dt_wait_main
    fi

    dt_case "main window ($wm): a close request asks to quit, two more leave it, Cancel goes back to it recording"
    "$dt_bin/closerequest" "$dt_main" || dt_fail "no close request reached the main window"
    dt_opened "$dt_main"
    read -r quit qx qy <<<"$dt_opened $dt_x $dt_y"
    ask_twice "$dt_main"
    bytes=$(recorded)
    dt_click $((qx + kQuitCancelX)) $((qy + kQuitCancelY))
    dt_wait 10 dt_unviewable "$quit" || dt_fail "the question stays after its Cancel"
    dt_wait 10 dt_main_alone || dt_fail "the main window did not stay"
    dt_wait 30 records_past "$bytes" || dt_fail "the program does not record after the question"

    dt_case "AVI converter ($wm): two close requests under its Path setting dialog leave it"
    dt_open_settings_item 8
    read -r avi ax ay <<<"$dt_win $dt_x $dt_y"
    dt_click $((ax + kSetPathX)) $((ay + kSetPathY))
    dt_opened "$avi" "$dt_main"
    path=$dt_opened
    ask_twice "$avi"
    dt_key Escape
    back_in_front "$path" "$avi" "$dt_main"
    dt_key Escape
    dt_wait 10 dt_main_alone || dt_fail "the AVI converter stays after Escape"

    dt_case "Set password ($wm): two close requests under its box leave it"
    # Without an administrator Add is Set password; OK with an empty password: "Please enter a
    # password."
    dt_add_user_box
    ask_twice "$add"
    dt_key Return
    back_in_front "$box" "$add" "$dt_main" "$users"
    dt_key Escape
    back_in_front "$add" "$users" "$dt_main"
    dt_key Escape
    dt_wait 10 dt_main_alone || dt_fail "Users stays after Escape"
done
dt_done

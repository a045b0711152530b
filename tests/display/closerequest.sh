#!/usr/bin/env bash
# Close requests, as a window manager sends them for its close button, a panel's or taskbar's Close
# or a logout (closerequest), to windows that have a modal window in front, in a program that
# records its camera, first without a window manager, then under openbox: the main window under the
# quit question a close request opened, the AVI converter under its Path setting dialog, the folder
# picker under its box saying that a folder typed there does not exist, Set password under its box,
# and, before any window of a program's own, a system box under a second system box or under a
# dialog (twoboxes), two requests each. Every window stays; once the window in front is answered the
# one under it is in front again, with the keyboard, and the program records on. The requests reach
# the program before the answer (the X server keeps their order), so nothing here waits for a time.
source "$(dirname "$0")/lib.sh"
dt_init "$1"
dt_start_live 1
records=$HOME/Optivra/Record

# Client pixels: the live bar's record button, the quit question's Cancel, the AVI converter's Set
# path (its source folders) and the Path setting dialog's Add.
readonly kRecordX=70 kRecordY=636 kQuitCancelX=134 kQuitCancelY=99 kSetPathX=114 kSetPathY=366
readonly kAddX=257 kAddY=58

# recorded: the bytes the store holds.
recorded() { find "$records" -name '*.bin' -printf '%s\n' 2>/dev/null | awk '{ n += $1 } END { print n + 0 }'; }
records_past() { [ "$(recorded)" -gt "$1" ]; }

# The title of the window twoboxes opens over its first box.
declare -A second_title=([box]=Second [dialog]=Test)

program_ended() { ! dt_program_runs; }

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
    read -r path px py <<<"$dt_opened $dt_x $dt_y"
    ask_twice "$avi"

    dt_case "folder picker ($wm): two close requests under its box leave it, which has the keyboard back after the box"
    dt_click $((px + kAddX)) $((py + kAddY))
    dt_opened "$path" "$avi" "$dt_main"
    picker=$dt_opened
    xdotool type --delay 30 "$dt_dir/no such folder"
    dt_key Return
    dt_opened "$picker" "$path" "$avi" "$dt_main"
    ask_twice "$picker"
    dt_key Return
    back_in_front "$dt_opened" "$picker" "$path" "$avi" "$dt_main"
    dt_key Escape
    back_in_front "$picker" "$path" "$avi" "$dt_main"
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

    for second in box dialog; do
        dt_case "two boxes before any window ($wm): two close requests to the first under a $second leave it"
        recording=$dt_program
        "$dt_bin/twoboxes" "$second" >"$dt_dir/twoboxes.log" 2>&1 &
        dt_program=$!
        dt_pids+=("$dt_program")
        dt_wait_window "^${second_title[$second]}\$"
        front=$dt_win
        dt_find '^First$' || dt_fail "the first box is not shown"
        first=$dt_win
        dt_transient_for "$front" "$first" || dt_fail "$front is not transient for the first box"
        dt_wait 5 dt_in_front "$front" "$first" || dt_fail "$front is not in front: $(dt_windows | tr '\n' ';')"
        ask_twice "$first"
        dt_key Return
        back_in_front "$front" "$first"
        dt_key Return
        dt_wait 10 program_ended || dt_fail "the first box stays after its answer"
        wait "$dt_program" || dt_fail "twoboxes failed: $(cat "$dt_dir/twoboxes.log")"
        [ "$(grep -E '^(first|second) ' "$dt_dir/twoboxes.log" | tr '\n' ' ')" = "second 1 first 6 " ] ||
            dt_fail "the answers were not OK, then Yes: $(cat "$dt_dir/twoboxes.log")"
        dt_program=$recording
    done
done
dt_done

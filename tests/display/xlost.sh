#!/usr/bin/env bash
# The display goes away under the running program, with 4 cameras shown and recorded and, in some
# rounds, the layout changed a moment before or the record search or the AVI converter open (each
# holds the storage library as well): the program ends by itself within 10 s, not by a signal, says
# why, and leaves every recording closed, each minute found by a search of the store, and the
# setting saved. The X server ends as at a logout (SIGTERM) or is killed as in an X crash
# (SIGKILL), without a window manager or under openbox, which goes with it. In the last rounds the
# display stays and the program itself is asked to end, by SIGTERM or by the SIGHUP of a terminal
# or an ssh link that hung up: it ends by its own path, with status 0, and leaves the same.
source "$(dirname "$0")/lib.sh"
dt_init "$1"
dt_start_simserver 4
dt_prepare_autologin 4

settings=$XDG_CONFIG_HOME/Optivra/Optivra-11Cfg/Optivra-11Cfg.cfg
records=$HOME/Optivra/Record

# Client pixels of the live bar's record button and its layout button.
record_button=(70 636)
layout_button=(147 636)

# A minute of each of the 4 cameras is being written (its name ends in "_.bin" until it is closed).
xl_recording() {
    [ "$(find "$records" -name '*_.bin' -size +1k -printf '%P\n' 2>/dev/null | cut -d/ -f1 | sort -u | wc -l)" -ge 4 ]
}

# Every closed minute below the store is one the store's search lists:
# root/XBRQ<camera in hex>/<day>/<day><hour>/<day><hour><minute><mask>.bin.
xl_all_found() {
    local found cameras minute folder camera day hour pid pids=()
    cameras=$("$dt_bin/recordctl" search --root "$records" | awk '$1 == "camera" { print $2 }') ||
        dt_fail "recordctl could not search $records"
    # Side by side: most of a search's time is its process's start.
    for camera in $cameras; do
        "$dt_bin/recordctl" search --root "$records" --camera "$camera" >"$dt_dir/found-$camera" &
        pids+=($!)
        dt_pids+=($!)
    done
    for pid in "${pids[@]}"; do
        wait "$pid" || dt_fail "recordctl could not search $records"
    done
    found=$(for camera in $cameras; do cat "$dt_dir/found-$camera"; done)
    while read -r minute; do
        folder=${minute#"$records"/XBRQ}
        camera=$((16#${folder%%/*}))
        day=${folder#*/}
        day=${day%%/*}
        minute=${minute##*/}
        hour=${minute:8:2}
        minute=$((10#${minute:10:2}))
        grep -Eq "^minutes $camera $day $hour ([0-9]+,)*$minute(,|\$)" <<<"$found" ||
            dt_fail "the minute of camera $camera, $day $hour:$minute is not found by a search: $found"
    done < <(find "$records" -name '*.bin' ! -name '*_.bin')
}

# The program's process has ended (a zombie until the script waits for it).
xl_ended() {
    local state
    state=$(ps -o stat= -p "$dt_program" 2>/dev/null) || return 0
    [[ -z $state || $state == Z* ]]
}

# The split layout the settings file holds.
xl_saved_layout() {
    base64 -d "$settings" | sed -n 's/.*<RTLayout value="\([0-9]*\)".*/\1/p'
}

# Items of the Settings menu.
declare -A settings_item=([avi-converter]=8 [record-search]=9)

# xl_round openbox|none TARGET SIGNAL DOWNS WINDOWS [DIALOG]: one run ended by the signal to the X
# server (TARGET x) or to the program (TARGET program); the layout menu's item DOWNS rows down is
# the layout of WINDOWS windows (none chosen when DOWNS is 0); the dialog (avi-converter or
# record-search) is open when the signal comes.
xl_round() {
    local wm=$1 target=$2 signal=$3 downs=$4 windows=$5 dialog=${6:-} status keys=() log=$dt_dir/optivra.log
    local said=1
    if [ -f "$log" ]; then said=$(($(wc -l <"$log") + 1)); fi
    dt_case "$wm: live picture"
    if [ "$wm" = openbox ]; then dt_start_x openbox; else dt_start_x; fi
    dt_start_program
    dt_wait_main
    dt_video_moves $((dt_main_x + 130)) $((dt_main_y + 110)) 240 140 60 || dt_fail "no live picture"

    dt_case "$wm: recording"
    dt_click $((dt_main_x + record_button[0])) $((dt_main_y + record_button[1]))
    dt_wait 30 xl_recording || dt_fail "no minute is being recorded below $records"

    if [ "$downs" -gt 0 ]; then
        dt_case "$wm: layout of $windows windows chosen"
        dt_click $((dt_main_x + layout_button[0])) $((dt_main_y + layout_button[1]))
        dt_wait 10 dt_find_other "$dt_main" || dt_fail "the layout menu did not open"
        for ((k = 0; k < downs; k++)); do keys+=(Down); done
        dt_key "${keys[@]}" Return
        dt_wait 10 dt_unviewable "$dt_win" || dt_fail "the layout menu stayed open"
    fi

    if [ -n "$dialog" ]; then
        dt_case "$wm: $dialog open"
        dt_open_settings_item "${settings_item[$dialog]}"
    fi

    if [ "$target" = x ]; then
        dt_case "$wm: the X server ends by SIG$signal${dialog:+ under the $dialog}"
        kill -"$signal" "$dt_xvfb"
        wait "$dt_xvfb" 2>/dev/null || true
    else
        dt_case "$wm: the program is sent SIG$signal${dialog:+ under the $dialog}"
        kill -"$signal" "$dt_program"
    fi
    dt_wait 10 xl_ended || dt_fail "the program still runs 10 s after SIG$signal to the $target"
    status=0
    wait "$dt_program" || status=$?
    [ "$status" -lt 128 ] || dt_fail "the program ended by signal $((status - 128))"
    if [ "$target" = x ]; then
        [ "$status" -eq 1 ] || dt_fail "the program ended with status $status, not 1"
        tail -n +"$said" "$log" | grep -q 'the display went away' || dt_fail "the program did not say why it ended"
    else
        [ "$status" -eq 0 ] || dt_fail "the program ended with status $status, not 0"
        # The display ends as at a logout; openbox goes with it.
        kill -TERM "$dt_xvfb"
        wait "$dt_xvfb" 2>/dev/null || true
    fi

    dt_case "$wm: recording closed"
    ! find "$records" -name '*_.bin' | grep -q . || dt_fail "a minute was left open: $(find "$records" -name '*_.bin')"
    find "$records" -name '*[0-9].bin' -size +1k | grep -q . || dt_fail "no closed minute below $records"
    xl_all_found

    if [ "$downs" -gt 0 ]; then
        dt_case "$wm: setting saved"
        [ "$(xl_saved_layout)" = "$windows" ] || dt_fail "the settings hold layout $(xl_saved_layout), not $windows"
    fi
    # The next round records into an empty store: rounds follow each other within a minute, and the
    # store names only so many recordings of one camera's minute.
    rm -rf "$records"
}

xl_round none x TERM 0 4
xl_round openbox x KILL 3 6
xl_round none x KILL 2 4
xl_round openbox x TERM 0 4
xl_round none x TERM 3 6
# A dialog's rounds: an end that left the storage library running left about half their minutes
# open in an optimized build; under the sanitizers its worker mostly finishes first (the unit test
# of the end path holds the library deterministically).
xl_round none x TERM 0 4 record-search
xl_round openbox x KILL 0 4 record-search
xl_round none x KILL 0 4 record-search
xl_round openbox x TERM 0 4 avi-converter
xl_round none x KILL 0 4 avi-converter
xl_round openbox x KILL 0 4 avi-converter
# The program asked to end while the display stays; each changes the layout the round before left.
xl_round openbox program HUP 2 4 record-search
xl_round none program TERM 3 6
dt_done

# The real-display test layer, sourced by each group script (tests/display/<group>.sh), which CTest
# runs with the program folder as $1. It starts its own X server (Xvfb, 1920 x 1080, on a display it
# picks by -displayfd), optionally openbox, the simulated media server and the real program Optivra
# on it with a settings folder of its own, sends input through the X server (xdotool), reads the
# program's top-level windows from the X server (xwininfo) and pixels from the screen (ffmpeg
# x11grab). Every wait is bounded; on exit it ends the processes it started, by their ids, and
# removes its folder.
#
# A group script:   source "$(dirname "$0")/lib.sh"; dt_init "$1"; dt_start_x; ...; dt_case NAME ...
# Groups that need the same set-up share one: the group starts the screen and the program once and
# runs case files of cases/ one after another against it (dt_cases).
# Failures: dt_fail MESSAGE ends the script with status 1 after printing what the screen showed.

set -euo pipefail

dt_bin=
dt_dir=
dt_pids=()
dt_display=
dt_xvfb=
dt_wm=
dt_still=()
dt_program=
dt_case_name=
dt_case_start=0
port=
server=

# dt_init PROGRAM_FOLDER: the folder of Optivra, optivra-shot and simserver.
dt_init() {
    dt_bin=$(cd "$1" && pwd)
    for tool in Xvfb xdotool xwininfo ffmpeg; do
        command -v "$tool" >/dev/null || { echo "display test: $tool is missing (scripts/install-deps.sh)" >&2; exit 1; }
    done
    dt_dir=$(mktemp -d)
    trap dt_cleanup EXIT
    # The program's instance lock and socket, its settings and its pictures stay in the test's folder;
    # with an empty drive table, C: (the home) is its only drive, whatever disks the machine has.
    export XDG_RUNTIME_DIR=$dt_dir/run XDG_CONFIG_HOME=$dt_dir/config HOME=$dt_dir/home OPTIVRA_MOUNTS=/dev/null
    mkdir -p "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME" "$HOME"
    chmod 700 "$XDG_RUNTIME_DIR"
    # The real screen, never the offscreen platform the other tests use.
    export QT_QPA_PLATFORM=xcb
    unset WAYLAND_DISPLAY
}

# Ends what this script started, newest first, each by its id; a process that does not end within
# 5 s of SIGTERM is killed.
dt_cleanup() {
    local status=$?
    local i pid
    for ((i = ${#dt_pids[@]} - 1; i >= 0; i--)); do
        pid=${dt_pids[i]}
        dt_ours "$pid" || continue
        kill -TERM "$pid" 2>/dev/null || true
        for _ in $(seq 50); do
            dt_ours "$pid" || break
            sleep 0.1
        done
        dt_ours "$pid" && kill -KILL "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null || true
    done
    if [ "$status" -ne 0 ] && [ -n "$dt_dir" ]; then
        for log in "$dt_dir"/*.log; do
            [ -s "$log" ] || continue
            echo "--- $(basename "$log") (last lines)" >&2
            tail -n 30 "$log" >&2
        done
    fi
    [ -n "$dt_dir" ] && rm -rf "$dt_dir"
    exit "$status"
}

# dt_ours PID: the process runs and this script started it (it is the script's child or its child's
# child): the id of a process that ended may soon be another one's.
dt_ours() {
    local state parent
    read -r state parent <<<"$(dt_proc "$1")"
    [ -n "$state" ] && [ "$state" != Z ] || return 1
    [ "$parent" = $$ ] && return 0
    read -r _ parent <<<"$(dt_proc "$parent")"
    [ "$parent" = $$ ]
}

# dt_proc PID: "STATE PARENT" of the process; nothing when there is none.
dt_proc() {
    local stat state parent
    { stat=$(<"/proc/$1/stat"); } 2>/dev/null || return 0
    read -r state parent _ <<<"${stat##*) }"
    echo "$state $parent"
}

# dt_fail MESSAGE: the case fails; prints the program's windows and ends the script.
dt_fail() {
    echo "FAIL ${dt_case_name:-}: $*" >&2
    if [ -n "$dt_xvfb" ] && ! dt_ours "$dt_xvfb"; then
        echo "the X server $dt_display has ended" >&2
    elif [ -n "$dt_display" ]; then
        echo "the program's windows (id state x y width height title):" >&2
        dt_windows >&2 || true
    fi
    exit 1
}

# dt_case NAME: a case begins; the previous one passed ("ok NAME (SECONDS s)").
dt_case() {
    dt_done
    dt_case_name=$1
    dt_case_start=$SECONDS
}

# dt_done: the last case passed.
dt_done() {
    [ -n "$dt_case_name" ] && echo "ok $dt_case_name ($((SECONDS - dt_case_start)) s)"
    dt_case_name=
}

# dt_wait SECONDS COMMAND...: runs the command every 0.1 s until it succeeds; false after the time.
dt_wait() {
    local deadline=$((SECONDS + $1))
    shift
    while :; do
        "$@" && return 0
        [ "$SECONDS" -ge "$deadline" ] && return 1
        sleep 0.1
    done
}

# dt_start_x [openbox]: Xvfb at 1920 x 1080 on a free display (DISPLAY is set to it); with openbox,
# the window manager runs on it too. dt_wm names the window manager (empty without one).
dt_start_x() {
    local fd_file=$dt_dir/display
    : >"$fd_file"
    # -noreset: a server that resets when its last client leaves makes its sockets anew, and that
    # fails while another group's starting server tries the same display; it would be left with
    # nothing to connect to.
    Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset 3>"$fd_file" >"$dt_dir/xvfb.log" 2>&1 &
    dt_pids+=($!)
    dt_xvfb=$!
    dt_wait 20 grep -q '^[0-9]' "$fd_file" || dt_fail "Xvfb did not start"
    dt_display=:$(head -n 1 "$fd_file" | tr -dc '0-9')
    export DISPLAY=$dt_display
    dt_wait 20 xwininfo -root >/dev/null 2>&1 || dt_fail "the X server $dt_display does not answer"
    if [ "${1:-}" = openbox ]; then
        command -v openbox >/dev/null || dt_fail "openbox is missing (scripts/install-deps.sh)"
        openbox --sm-disable >"$dt_dir/openbox.log" 2>&1 &
        dt_pids+=($!)
        dt_wait 20 dt_has_wm || dt_fail "openbox did not take the screen"
        dt_wm=openbox
    fi
}

dt_has_wm() {
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'
}

# dt_start_simserver [CAMERAS]: the simulated media server (default 4 cameras, admin/admin) on a
# free loopback port; sets `port`.
dt_start_simserver() {
    # shellcheck source=../../scripts/simserver.sh
    source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/simserver.sh"
    start_simserver "$dt_bin/simserver" "$dt_dir/simserver.log" "${1:-4}" || dt_fail "simserver did not start"
    dt_pids+=("$server")
}

# dt_prepare STEP...: optivra-shot (offscreen) runs the steps against the test's settings folder to
# prepare what the program finds at its start; it judges nothing on the screen.
dt_prepare() {
    QT_QPA_PLATFORM=offscreen "$dt_bin/optivra-shot" "$@" >"$dt_dir/prepare.log" 2>&1 ||
        { cat "$dt_dir/prepare.log" >&2; dt_fail "optivra-shot could not prepare the settings"; }
}

# dt_prepare_autologin [CAMERAS]: an automatic-login entry for the simulated server and a preset
# layout, shown at every start, of its first CAMERAS cameras (default 4) in as many windows.
dt_prepare_autologin() {
    local n=${1:-4} steps=() k
    for ((k = 0; k < n; k++)); do steps+=(open "camera#$k" "$k"); done
    dt_prepare login "127.0.0.1:$port" admin admin autologin mode 1 layout "$n" "${steps[@]}" start-layout 1 quit
}

# dt_start_program [ARGS...]: the real program Optivra on the display; sets dt_program to its id.
dt_start_program() {
    "$dt_bin/Optivra" "$@" >>"$dt_dir/optivra.log" 2>&1 &
    dt_program=$!
    dt_pids+=("$dt_program")
}

# dt_start_demo: the demo (scripts/demo.sh) on this display, as the README runs it, on the program
# folder and with the test's settings folder; it starts the simulated server and the program, which
# it runs until the program ends. Sets dt_program to the program's id.
dt_start_demo() {
    local demo
    DEMO_BIN=$dt_bin DEMO_CONFIG=$XDG_CONFIG_HOME bash "$(dirname "${BASH_SOURCE[0]}")/../../scripts/demo.sh" \
        >"$dt_dir/demo.log" 2>&1 &
    demo=$!
    dt_pids+=("$demo")
    dt_wait 120 dt_child_program "$demo" || dt_fail "the demo did not start the program"
}

# dt_child_program PID: the program runs as a child of PID; sets dt_program to its id.
dt_child_program() {
    local pid
    pid=$(ps -o pid=,comm= --ppid "$1" | awk '$2 == "Optivra" { print $1; exit }')
    [ -n "$pid" ] || return 1
    dt_program=$pid
    dt_pids+=("$pid")
}

# dt_program_runs: the program's process has not ended.
dt_program_runs() {
    dt_ours "$dt_program"
}

# dt_windows: one line per top-level window of the program: "ID STATE X Y WIDTH HEIGHT TITLE",
# STATE as xwininfo says it (IsViewable, IsUnMapped, IsUnviewable).
dt_windows() {
    local id
    for id in $(xdotool search --pid "$dt_program" 2>/dev/null); do
        dt_window_line "$id"
    done
}

# Read without further processes: under a loaded machine each one costs a good part of a second.
dt_window_line() {
    local info line t='' x='' y='' w='' h='' s=''
    info=$(xwininfo -id "$1" 2>/dev/null) || return 0
    while read -r line; do
        case $line in
            'xwininfo: Window id:'*)
                t=${line#*\"}
                if [ "$t" = "$line" ]; then t=; else t=${t%\"}; fi
                ;;
            'Absolute upper-left X:'*) x=${line##* } ;;
            'Absolute upper-left Y:'*) y=${line##* } ;;
            'Width:'*) w=${line##* } ;;
            'Height:'*) h=${line##* } ;;
            'Map State:'*) s=${line##* } ;;
        esac
    done <<<"$info"
    [ -z "$s" ] || echo "$1 $s $x $y $w $h $t"
}

# dt_find TITLE_REGEX [STATE]: the first of the program's windows whose title matches (and that is
# in STATE, IsViewable by default); sets dt_win, dt_x, dt_y, dt_w, dt_h. False when there is none.
dt_find() {
    local id state x y w h title
    while read -r id state x y w h title; do
        if [ "$state" = "${2:-IsViewable}" ] && [[ $title =~ $1 ]]; then
            read -r dt_win dt_x dt_y dt_w dt_h <<<"$id $x $y $w $h"
            return 0
        fi
    done < <(dt_windows)
    return 1
}

# dt_wait_window TITLE_REGEX [STATE] [SECONDS]: waits until dt_find finds the window (default 30 s).
dt_wait_window() {
    dt_wait "${3:-30}" dt_found_or_ended "$1" "${2:-IsViewable}" ||
        dt_fail "no window titled /$1/ in state ${2:-IsViewable} within ${3:-30} s"
    dt_program_runs || dt_fail "the program ended before a window titled /$1/ was in state ${2:-IsViewable}"
}

dt_found_or_ended() {
    dt_find "$@" || ! dt_program_runs
}

# dt_wait_main [SECONDS]: waits until the main window ("Optivra") is shown (default 60 s); sets
# dt_main (its id), dt_main_x, dt_main_y (its top-left corner on the screen), dt_w and dt_h.
dt_wait_main() {
    dt_wait_window '^Optivra$' IsViewable "${1:-60}"
    dt_main=$dt_win
    dt_main_x=$dt_x
    dt_main_y=$dt_y
}

# dt_start_live CAMERAS: the screen without a window manager, the simulated server and the program
# logged in by itself with its first CAMERAS cameras in as many windows; ends once the main window is
# shown and the first window's picture moves.
dt_start_live() {
    dt_start_x
    dt_start_simserver "$1"
    dt_prepare_autologin "$1"
    dt_start_program
    dt_wait_main
    dt_video_moves $((dt_main_x + 130)) $((dt_main_y + 110)) 240 140 60 || dt_fail "no live picture"
}

# dt_main_alone: the main window is the only window of the program on the screen.
dt_main_alone() {
    ! dt_find_other "$dt_main" && dt_find '^Optivra$' && [ "$dt_win" = "$dt_main" ]
}

# dt_cases FILE...: runs the case files cases/FILE.sh one after another against the program the
# group started; each begins and leaves the program running with its main window alone on the screen.
dt_cases() {
    local file
    for file in "$@"; do
        # shellcheck source=/dev/null
        source "$(dirname "${BASH_SOURCE[0]}")/cases/$file.sh"
        dt_done
        dt_program_runs || dt_fail "the program ended in $file"
        dt_wait 10 dt_main_alone || dt_fail "after $file, the main window is not alone on the screen"
    done
}

# dt_start_empty [openbox]: the screen (with openbox when asked), the simulated server with 4 cameras
# and the program logged in by itself with 4 empty windows in live view; ends once the main window
# is shown.
dt_start_empty() {
    dt_start_x "${1:-}"
    dt_start_simserver 4
    dt_prepare login "127.0.0.1:$port" admin admin autologin mode 1 layout 4 quit
    dt_start_program
    dt_wait_main
}

# dt_find_other ID...: the first viewable window of the program that is none of the IDs; sets dt_win,
# dt_x, dt_y, dt_w, dt_h like dt_find.
dt_find_other() {
    local id state x y w h
    while read -r id state x y w h _; do
        if [ "$state" = IsViewable ] && [[ " $* " != *" $id "* ]]; then
            read -r dt_win dt_x dt_y dt_w dt_h <<<"$id $x $y $w $h"
            return 0
        fi
    done < <(dt_windows)
    return 1
}

# dt_transient_for ID OWNER: the window manager is told that ID belongs to OWNER.
dt_transient_for() {
    [ "$(xprop -id "$1" WM_TRANSIENT_FOR 2>/dev/null | sed -n 's/.*window id # //p')" = "$(printf '0x%x' "$2")" ]
}

# dt_in_front BOX UNDER...: the box is the one window of the program shown besides the windows UNDER,
# on top of them, and it has the keyboard.
dt_in_front() {
    local box=$1
    shift
    dt_find_other "$@" && [ "$dt_win" = "$box" ] && ! dt_find_other "$@" "$box" && dt_on_top "$box" &&
        [ "$(xdotool getwindowfocus 2>/dev/null)" = "$box" ]
}

# dt_opened OWNER UNDER...: a window other than UNDER and OWNER opens, transient for OWNER, in front;
# sets dt_opened, and dt_x, dt_y, dt_w, dt_h like dt_find.
dt_opened() {
    dt_wait 15 dt_find_other "$@" || dt_fail "nothing opened over $(dt_windows | tr '\n' ';')"
    dt_opened=$dt_win
    dt_transient_for "$dt_opened" "$1" ||
        dt_fail "$dt_opened is not transient for $1: $(xprop -id "$dt_opened" WM_TRANSIENT_FOR 2>&1)"
    dt_wait 5 dt_in_front "$dt_opened" "$@" || dt_fail "$dt_opened is not in front: $(dt_windows | tr '\n' ';')"
}

# dt_add_user_box: Users from the Settings menu, its Add, and OK in the dialog Add opened as it
# stands, which lacks a name or a password: the box saying so opens over it. Sets users, ux, uy
# (Users and its corner), add, ax, ay (the dialog Add opened) and box.
dt_add_user_box() {
    dt_open_settings_item 7
    read -r users ux uy <<<"$dt_win $dt_x $dt_y"
    dt_click $((ux + 262)) $((uy + 69))
    dt_opened "$users" "$dt_main"
    read -r add ax ay <<<"$dt_opened $dt_x $dt_y"
    dt_click $((ax + 137)) $((ay + 157))
    dt_opened "$add" "$dt_main" "$users"
    box=$dt_opened
}

# dt_unviewable ID: the window is not shown (unmapped, under an unmapped window, or gone).
dt_unviewable() {
    local state
    read -r _ state _ <<<"$(dt_window_line "$1")"
    [ "$state" != IsViewable ]
}

# dt_no_window TITLE_REGEX: no window of the program whose title matches is viewable.
dt_no_window() {
    ! dt_find "$1" IsViewable
}

# dt_wait_gone TITLE_REGEX [SECONDS]: waits until no window with that title is viewable.
dt_wait_gone() {
    dt_wait "${2:-15}" dt_no_window "$1" || dt_fail "the window /$1/ is still shown after ${2:-15} s"
}

# dt_frame ID: the window the window manager put around ID, or ID itself without one (a child of
# the root window either way).
dt_frame() {
    local id=$1 parent
    for _ in 1 2 3 4 5 6 7 8; do
        parent=$(xwininfo -id "$id" -tree 2>/dev/null | grep '^ *Parent window id:') || break
        case $parent in *"(the root window)"*) break ;; esac
        id=$(sed -n 's/^ *Parent window id: \(0x[0-9a-f]*\).*/\1/p' <<<"$parent")
    done
    printf '%d\n' "$id"
}

# dt_on_top ID: no other viewable window of the screen covers the centre of ID's rectangle from
# above in the stacking order (xwininfo lists the root's children top first).
dt_on_top() {
    local line cx cy frame child s x y w h
    line=$(dt_window_line "$1") || return 1
    read -r _ _ x y w h _ <<<"$line"
    cx=$((x + w / 2))
    cy=$((y + h / 2))
    frame=$(dt_frame "$1")
    while read -r child; do
        [ "$((child))" -eq "$frame" ] && return 0
        read -r _ s x y w h _ <<<"$(dt_window_line "$child")"
        [ "$s" = IsViewable ] || continue
        if [ "$cx" -ge "$x" ] && [ "$cx" -lt $((x + w)) ] && [ "$cy" -ge "$y" ] && [ "$cy" -lt $((y + h)) ]; then
            return 1
        fi
    done < <(xwininfo -root -children | sed -n 's/^ *\(0x[0-9a-f]*\) .*/\1/p')
    return 1
}

# Input through the X server. The pointer is moved only when it is elsewhere: xdotool's wait for the
# move lasts 15 s when there is nothing to move.
dt_move() {
    [[ "$(xdotool getmouselocation 2>/dev/null)" == "x:$1 y:$2 "* ]] || xdotool mousemove --sync "$1" "$2"
}
dt_click() { dt_move "$1" "$2" && xdotool click "${3:-1}"; }
dt_double_click() { dt_move "$1" "$2" && xdotool click --repeat 2 --delay 80 1; }
# dt_drag X Y TO_X TO_Y [STEPS]: the left button pressed at X,Y, moved to TO_X,TO_Y in STEPS even
# steps (default 4) as a hand would, and let go there.
dt_drag() {
    local count=${5:-4} step
    dt_move "$1" "$2"
    xdotool mousedown 1
    for ((step = 1; step <= count; step++)); do
        sleep 0.1
        dt_move $(($1 + ($3 - $1) * step / count)) $(($2 + ($4 - $2) * step / count))
    done
    xdotool mouseup 1
}
# dt_popup_click X Y DX DY [BUTTON]: a click at X,Y (the right button by default) opens a menu; once
# it is on the screen, a click of the left button at X+DX,Y+DY picks its item, and the menu goes.
dt_popup_click() {
    local shown menu
    shown=$(dt_windows | awk '$2 == "IsViewable" { print $1 }')
    dt_click "$1" "$2" "${5:-3}"
    # shellcheck disable=SC2086
    dt_wait 10 dt_find_other $shown || dt_fail "no menu opened by the click at $1,$2"
    menu=$dt_win
    dt_click $(($1 + $3)) $(($2 + $4))
    dt_wait 10 dt_unviewable "$menu" || dt_fail "the menu stays after the click at $(($1 + $3)),$(($2 + $4))"
}
dt_key() { xdotool key --delay 60 "$@"; }
# dt_open_settings_item N: opens the N-th item (from 1) of the main window's Settings menu by the
# keyboard; sets dt_win, dt_x, dt_y, dt_w, dt_h to the dialog it opened.
dt_open_settings_item() {
    local menu keys=() i
    dt_click $((dt_main_x + 488)) $((dt_main_y + 16))
    dt_wait 15 dt_find_other "$dt_main" || dt_fail "the Settings menu did not open"
    menu=$dt_win
    for ((i = 0; i < $1; i++)); do keys+=(Down); done
    dt_key "${keys[@]}" Return
    dt_wait 15 dt_unviewable "$menu" || dt_fail "the Settings menu stays"
    dt_wait 15 dt_find_other "$dt_main" || dt_fail "no dialog opened"
}
dt_activate() { xdotool windowactivate --sync "$1" 2>/dev/null || xdotool windowfocus --sync "$1"; }

# dt_grab X Y WIDTH HEIGHT FILE: the screen's pixels of the rectangle as PNG.
dt_grab() {
    ffmpeg -nostdin -loglevel error -y -f x11grab -draw_mouse 0 -probesize 32 -analyzeduration 0 -video_size "$3x$4" -i "$dt_display+$1,$2" \
        -frames:v 1 "$5" || dt_fail "ffmpeg could not read the screen at $1,$2 $3x$4"
}

# dt_luma FILE: "MIN MAX AVERAGE" of the picture's brightness.
dt_luma() {
    ffmpeg -nostdin -loglevel error -i "$1" -vf signalstats,metadata=print:file=- -f null - 2>/dev/null |
        awk -F= '/YMIN=/ { mn = $2 } /YMAX=/ { mx = $2 } /YAVG=/ { av = $2 } END { print mn, mx, av }'
}

# dt_shows_picture FILE: neither black nor of one colour (brightness spread over 40 steps).
dt_shows_picture() {
    local mn mx av
    read -r mn mx av <<<"$(dt_luma "$1")"
    [ -n "$mx" ] && [ $((mx - mn)) -gt 40 ]
}

# dt_differ A B: the two pictures are not the same (the mean difference of brightness is above 0.2).
dt_differ() {
    local diff
    diff=$(ffmpeg -nostdin -loglevel error -i "$1" -i "$2" \
        -filter_complex "[0:v]format=gray[a];[1:v]format=gray[b];[a][b]blend=all_mode=difference,signalstats,metadata=print:file=-" \
        -f null - 2>/dev/null | awk -F= '/YAVG=/ { print $2 }')
    [ -n "$diff" ] && awk -v d="$diff" 'BEGIN { exit !(d > 0.2) }'
}

# dt_video_moves X Y WIDTH HEIGHT [SECONDS]: within the time (default 30 s), two frames of the
# rectangle read from the screen half a second apart both show a picture and differ: the video is
# live on the screen.
dt_video_moves() {
    dt_videos_move "${5:-30}" "$1 $2 $3 $4"
}

# dt_videos_move SECONDS "X Y WIDTH HEIGHT"...: dt_video_moves for each rectangle, all read from the
# screen by one ffmpeg per try: true once each has been seen moving within the time. Otherwise sets
# dt_still to the numbers (from 0) of the rectangles never seen moving.
dt_videos_move() {
    local deadline=$((SECONDS + $1)) x0=100000 y0=100000 x1=0 y1=0 x y w h k graph outputs
    local -a rects still
    shift
    rects=("$@")
    for ((k = 0; k < ${#rects[@]}; k++)); do
        read -r x y w h <<<"${rects[k]}"
        ((x < x0)) && x0=$x
        ((y < y0)) && y0=$y
        ((x + w > x1)) && x1=$((x + w))
        ((y + h > y1)) && y1=$((y + h))
        still+=("$k")
    done
    # Each rectangle cut from the frames of the whole area: the brightness spread of two frames and
    # the mean difference between them, each into a file of its own.
    graph="[0:v]format=gray,split=${#rects[@]}$(printf '[c%d]' "${!rects[@]}")"
    outputs=()
    for ((k = 0; k < ${#rects[@]}; k++)); do
        read -r x y w h <<<"${rects[k]}"
        graph+=";[c$k]crop=$w:$h:$((x - x0)):$((y - y0)),split[a$k][b$k]"
        graph+=";[a$k]signalstats,metadata=print:file=$dt_dir/moves-frames-$k.txt[s$k]"
        graph+=";[b$k]tblend=all_mode=difference,signalstats,metadata=print:file=$dt_dir/moves-diff-$k.txt[d$k]"
        outputs+=(-map "[s$k]" -frames:v 2 -f null - -map "[d$k]" -frames:v 1 -f null -)
    done
    dt_still=("${still[@]}")
    while [ "$SECONDS" -lt "$deadline" ]; do
        rm -f "$dt_dir"/moves-*.txt
        ffmpeg -nostdin -loglevel error -f x11grab -draw_mouse 0 -probesize 32 -analyzeduration 0 -framerate 2 \
            -video_size "$((x1 - x0))x$((y1 - y0))" -i "$dt_display+$x0,$y0" -filter_complex "$graph" "${outputs[@]}" ||
            dt_fail "ffmpeg could not read the screen at $x0,$y0 $((x1 - x0))x$((y1 - y0))"
        for k in "${!still[@]}"; do
            if awk -F= '/YMIN=/ { mn = $2 } /YMAX=/ { if ($2 - mn > 40) n++ } END { exit n != 2 }' \
                "$dt_dir/moves-frames-${still[k]}.txt" &&
                awk -F= '/YAVG=/ { exit !($2 > 0.2) }' "$dt_dir/moves-diff-${still[k]}.txt"; then
                unset 'still[k]'
            fi
        done
        dt_still=("${still[@]}")
        [ ${#still[@]} -eq 0 ] && return 0
        sleep 0.2
    done
    return 1
}

# dt_region_changed X Y WIDTH HEIGHT BEFORE AFTER: grabs the rectangle into AFTER; true when it
# differs from the picture BEFORE.
dt_region_changed() {
    dt_grab "$1" "$2" "$3" "$4" "$6"
    dt_differ "$5" "$6"
}

# dt_keep FILE NAME: keeps a grab for the reader when DISPLAY_TEST_PICTURES names a folder.
dt_keep() {
    if [ -n "${DISPLAY_TEST_PICTURES:-}" ]; then
        mkdir -p "$DISPLAY_TEST_PICTURES"
        cp "$1" "$DISPLAY_TEST_PICTURES/$2"
    fi
}

#!/usr/bin/env bash
# Modal boxes over the main window on a real screen, first without a window manager, then under
# openbox: the unlock prompt of a locked start and the quit question stay the top window while they
# are open, whatever the operator does to the main window (its maximise button, a second start, the
# close button or Escape again), the main window takes no click meanwhile (its Settings tab opens no
# menu), and each box still ends by its buttons, leaving a main window that works. Once unlocked, each
# half runs the three modal levels of cases/modal-depth.sh.
source "$(dirname "$0")/lib.sh"
dt_init "$1"
dt_start_x
dt_prepare user operator secret user alpha a user beta b quit
dt_start_program
dt_wait_main
main=$dt_main

# Places on the main window and on the boxes (client pixels).
readonly kSettingsX=488 kTabY=16 kCloseX=1257 kMaximiseFromRight=52
readonly kPasswordX=174 kPasswordY=71 kUnlockX=132 kUnlockY=112
readonly kQuitOkX=52 kQuitCancelX=134 kQuitButtonY=99

# click X Y: a click there; where the pointer is already, without moving it (xdotool's --sync would
# wait for a move that never comes).
click() {
    if [ "$(xdotool getmouselocation --shell | head -n 2 | tr '\n' ' ')" = "X=$1 Y=$2 " ]; then
        xdotool click 1
    else
        dt_click "$1" "$2"
    fi
}

# box_shown: a viewable window of the program other than the main window; sets box, box_x, box_y.
box_shown() {
    local line
    line=$(dt_windows | awk -v main="$main" '$2 == "IsViewable" && $1 != main && $5 > 1 { print; exit }')
    [ -n "$line" ] || return 1
    read -r box _ box_x box_y _ <<<"$line"
}
no_box() { ! box_shown; }

# box_in_front ID: the box is the top window over the main window and has the keyboard.
box_in_front() {
    dt_on_top "$1" && [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ]
}

# holds SECONDS COMMAND...: the command succeeds at every look during the time.
holds() {
    local deadline=$((SECONDS + $1))
    shift
    while [ "$SECONDS" -lt "$deadline" ]; do
        "$@" || return 1
        sleep 0.1
    done
}

# only_box ID: the box is still the one window over the main window, in front of it.
only_box() {
    box_shown && [ "$box" = "$1" ] &&
        [ "$(dt_windows | awk -v main="$main" '$2 == "IsViewable" && $1 != main && $5 > 1' | wc -l)" -eq 1 ] &&
        box_in_front "$1"
}

# main_ignores_clicks ID: with the box ID open, a click on the main window's Settings tab opens no
# menu and leaves the box in front.
main_ignores_clicks() {
    click $((dt_main_x + kSettingsX)) $((dt_main_y + kTabY))
    holds 1 only_box "$1" || dt_fail "the main window took the click: $(dt_windows | tr '\n' ';')"
}

program_ended() { ! dt_program_runs; }

# settings_menu_works: the Settings tab opens its menu and Escape closes it.
settings_menu_works() {
    click $((dt_main_x + kSettingsX)) $((dt_main_y + kTabY))
    dt_wait 5 box_shown || dt_fail "the Settings menu did not open"
    dt_key Escape
    dt_wait 5 no_box || dt_fail "the Settings menu stays"
}

dt_case "locked start: the unlock prompt opens in front of the main window"
dt_wait 20 box_shown || dt_fail "no unlock prompt"
prompt=$box
dt_wait 5 box_in_front "$prompt" || dt_fail "the prompt is not in front"

dt_case "unlock prompt: the main window's maximise button and a second start leave it in front"
click $((dt_main_x + 1281 - kMaximiseFromRight)) $((dt_main_y + kTabY))
holds 1 only_box "$prompt" || dt_fail "the prompt is not in front after the maximise button"
"$dt_bin/Optivra" >>"$dt_dir/second.log" 2>&1 || dt_fail "the second start failed"
holds 1 only_box "$prompt" || dt_fail "the prompt is not in front after a second start"
main_ignores_clicks "$prompt"

dt_case "unlock prompt: the password and its Unlock button unlock the main window"
click $((box_x + kPasswordX)) $((box_y + kPasswordY))
dt_key s e c r e t
click $((box_x + kUnlockX)) $((box_y + kUnlockY))
dt_wait 10 no_box || dt_fail "the prompt stays"
settings_menu_works
wm="no window manager" deleted=alpha
dt_cases modal-depth

# The quit question opened by the close button, or by Escape in the main window; the second click,
# or Escape while the main window has the keyboard all the same (a window manager or the operator
# gave it the focus), must leave it in front. It closes by its Cancel button, or by Escape.
for way in click escape; do
    dt_case "quit question ($way twice): stays in front, the main window takes no click"
    if [ "$way" = click ]; then
        click $((dt_main_x + kCloseX)) $((dt_main_y + kTabY))
    else
        dt_key Escape
    fi
    dt_wait 10 box_shown || dt_fail "the quit question did not open"
    quit=$box
    dt_wait 5 box_in_front "$quit" || dt_fail "the question is not in front"
    if [ "$way" = click ]; then
        click $((dt_main_x + kCloseX)) $((dt_main_y + kTabY))
    else
        xdotool windowfocus --sync "$main"
        dt_key Escape
    fi
    holds 1 only_box "$quit" || dt_fail "the question is not in front after the second $way"
    main_ignores_clicks "$quit"
    if [ "$way" = click ]; then
        dt_case "quit question: its Cancel button closes it, the main window works"
        click $((box_x + kQuitCancelX)) $((box_y + kQuitButtonY))
    else
        dt_case "quit question: Escape closes it, the main window works"
        dt_key Escape
    fi
    dt_wait 10 no_box || dt_fail "the question stays"
    settings_menu_works
done

dt_case "under openbox: the window manager takes the screen"
openbox --sm-disable >"$dt_dir/openbox.log" 2>&1 &
dt_pids+=($!)
dt_wait 20 dt_has_wm || dt_fail "openbox did not take the screen"
dt_wait_main
main=$dt_main
wm=openbox deleted=beta
dt_cases modal-depth
dt_case "under openbox: the quit question stays in front of the main window, which takes no click"
click $((dt_main_x + kCloseX)) $((dt_main_y + kTabY))
dt_wait 10 box_shown || dt_fail "the quit question did not open"
quit=$box
dt_wait 5 box_in_front "$quit" || dt_fail "the question is not in front"
click $((dt_main_x + kCloseX)) $((dt_main_y + kTabY))
holds 1 only_box "$quit" || dt_fail "the question is not in front after the second click"
main_ignores_clicks "$quit"

dt_case "under openbox: Alt+Tab leaves the quit question in front, as it belongs to the main window"
dt_transient_for "$quit" "$main" ||
    dt_fail "the question is not transient for the main window: $(xprop -id "$quit" WM_TRANSIENT_FOR 2>&1)"
dt_key alt+Tab
holds 1 only_box "$quit" || dt_fail "the question is not in front after Alt+Tab: $(dt_windows | tr '\n' ';')"

dt_case "under openbox: the question's OK ends the program by itself"
click $((box_x + kQuitOkX)) $((box_y + kQuitButtonY))
dt_wait 20 program_ended || dt_fail "the program still runs"
dt_done
